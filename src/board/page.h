// The board page at `/`: the boards per mode, kind and day, read from the API by a script
// of its own. Every name and reason is put on the page as text, never as markup, and the
// page's content security policy allows only its own script, style and API.
#pragma once

#include <httplib.h>

namespace board {

// `watchable`: the game's page is served beside it, and each entry links to it to watch the run.
void addPage(httplib::Server& server, bool watchable);

// The page's policy: its own files and API, nothing inline, no frames, no forms.
inline constexpr const char* pagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace board
