#include "platform/web_keeper_storage.h"

#include <emscripten.h>

#include <cstdlib>

// The page hands the keeper's module `keeperHost` (web/keeper.js) as it makes it.
EM_ASYNC_JS(int, keeperClaim, (const char* name),
            { return await Module.keeperHost.claim(UTF8ToString(name)); });

// The cause of a refusal as a string the caller frees, or null.
EM_ASYNC_JS(char*, keeperKeep, (const char* name), {
    var cause = await Module.keeperHost.keep(UTF8ToString(name));
    if (!cause) return 0;
    var size = lengthBytesUTF8(cause) + 1;
    var text = _malloc(size);
    stringToUTF8(cause, text, size);
    return text;
});

bool claimKeptRun(const std::string& name) { return keeperClaim(name.c_str()) != 0; }

bool keepRunFile(const std::string& name, std::string& error) {
    char* cause = keeperKeep(name.c_str());
    if (!cause) return true;
    error = cause;
    std::free(cause);
    return false;
}
