// Where this library was loaded from, for the filter search and the setup's default profile.
#pragma once

namespace img::platform {

// The path of this library's file as the dynamic loader knows it (the loader owns the text;
// it stays valid while the library is loaded); null when the loader cannot tell.
const char *ownLibraryPath();

}  // namespace img::platform
