// The names of a batch's pictures: each input's picture name, and the key by which two
// outputs are found to be the same file name. Both are what std::filesystem makes of the
// paths; the common plain paths are handled as strings, without its cost per input.
#pragma once

#include <string>

namespace gemconv {

// The picture of `input`: its file name with `extension` (which begins with '.') instead of
// its own, in `folder` when one is given (`hasFolder`), else beside the input.
std::string pictureName(const std::string &input, bool hasFolder, const std::string &folder,
                        const std::string &extension);

// `output` made absolute from the current folder `here`, its "." and ".." resolved: two
// outputs with the same key name the same file (symbolic links aside).
std::string collisionKey(const std::string &here, const std::string &output);

}  // namespace gemconv
