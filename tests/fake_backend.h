// The one stand-in back end of the tests: no window and no waiting, with hooks
// for what a test needs to see or to play (pictures shown, keys typed, a window
// closed, saves refused).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"

class FakeBackend final : public Backend {
public:
    // A picture presented: the shown page's number and pixels.
    struct Shown {
        int page = 0;
        std::vector<uint8_t> pixels;
    };

    bool isHeadless = true;                // false: screens waiting for a key wait on
    std::vector<Shown>* shownLog = nullptr;  // every presented picture, when set
    std::vector<int64_t>* waitedTicks = nullptr;  // every tick waited for, when set
    // Called at every poll with the keys to type; false closes the window.
    std::function<bool(std::vector<std::string>& typed)> onPoll;
    // Called at every save; false (with the cause in `error`) refuses it.
    std::function<bool(const std::string& name, std::string& error)> onFileSaved;
    int displaysClosed = 0;
    int bells = 0;
    std::vector<std::string> errorsShown;

    void waitForTick(int64_t tick) override {
        if (waitedTicks) waitedTicks->push_back(tick);
    }
    void present(const Screen& s) override {
        if (shownLog) shownLog->push_back({s.shownPage, s.page(s.shownPage & 1)});
    }
    bool pollEvents(std::vector<std::string>& typed) override { return onPoll ? onPoll(typed) : true; }
    void bell() override { ++bells; }
    void closeDisplay() override { ++displaysClosed; }
    void showError(const std::string& message) override { errorsShown.push_back(message); }
    bool headless() const override { return isHeadless; }
    bool fileSaved(const std::string& name, std::string& error) override {
        return onFileSaved ? onFileSaved(name, error) : true;
    }
};

// The folder a test is in whenever a file is read or saved (its scratch folder, once it
// has entered one) as a data folder, its files named as the player names them.
inline DataFolder hereFolder() { return DataFolder::onDisk("", ""); }

// A machine on a fake back end that the test keeps a hand on.
struct FakeMachine {
    explicit FakeMachine(MachineSetup setup = {}, DataFolder data = hereFolder()) {
        auto owned = std::make_unique<FakeBackend>();
        backend = owned.get();
        machine = std::make_unique<Machine>(std::move(owned), std::move(setup), std::move(data));
    }
    FakeBackend* backend = nullptr;
    std::unique_ptr<Machine> machine;
};
