#include "platform/quiet_sound.h"

#ifdef __linux__
#include <dlfcn.h>

namespace {

// The shape of ALSA's error handler (snd_lib_error_handler_t).
using ErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                              const char* fmt, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void discard(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSoundLibrary() {
    // SDL loads the library itself when it opens the sound; loaded here first, the same
    // library takes the handler. It stays loaded to the end, as the handler must.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(discard);
}

#else

void quietSoundLibrary() {}

#endif
