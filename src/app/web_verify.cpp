// The page's verification of its kept runs, in the clip maker's module (web/clip_worker.js
// calls it in its worker): the same checks and play as moxyl --verify (harness/verify.h),
// so the page and a PC give the same line for the same recording. The line is kept until
// the worker has read it.
#include <string>
#include <string_view>

#include "harness/verify.h"
#include "platform/headless_backend.h"

namespace {

std::string verdict;

}  // namespace

extern "C" {

// Verifies the `size` bytes at `recording`, named `name` in a reason; the line of JSON.
const char* moxylVerify(const char* recording, int size, const char* name) {
    const std::string_view bytes(recording, size > 0 ? static_cast<std::size_t>(size) : 0);
    verdict = verificationJson(verifyRecording(bytes, name, makeHeadlessBackend()));
    return verdict.c_str();
}

}  // extern "C"
