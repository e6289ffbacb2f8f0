// The host's own stream opener, published through the host utility library.
#pragma once

#include "im_gem2/tavio.h"

namespace tavio {

// The opener published as global option 67, or null when there is none.
HostStreamOpener publishedStreamOpener();

}  // namespace tavio
