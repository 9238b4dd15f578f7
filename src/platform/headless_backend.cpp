#include "platform/headless_backend.h"

namespace {

// No window, no sound, no waiting: time runs as fast as the processor allows.
class HeadlessBackend final : public Backend {
public:
    void waitForTick(int64_t) override {}
    void present(const Screen&) override {}
    bool pollEvents(std::vector<std::string>&) override { return true; }
    void bell() override {}
    void closeDisplay() override {}
    void showError(const std::string&) override {}
    bool headless() const override { return true; }
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }
