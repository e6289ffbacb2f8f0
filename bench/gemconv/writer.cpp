// The least a converter writing one picture per input must do: reads every input named on
// the command line to its end and creates, in the output folder, a file of the stated size
// under the input's name with ".svg". Arguments: the folder, then pairs of input and size.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
  static char buffer[1 << 16];
  static char picture[1 << 20];
  std::memset(picture, ' ', sizeof picture);
  if (argc < 2 || argc % 2 != 0) return 2;
  const std::string folder = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const int in = open(argv[i], O_RDONLY);
    if (in < 0) {
      std::perror(argv[i]);
      return 1;
    }
    while (read(in, buffer, sizeof buffer) > 0) {
    }
    close(in);
    std::string name = argv[i];
    name = name.substr(name.rfind('/') + 1);
    name = folder + "/" + name.substr(0, name.rfind('.')) + ".svg";
    const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const size_t size = std::strtoul(argv[i + 1], nullptr, 10);
    if (out < 0 || size > sizeof picture || write(out, picture, size) != static_cast<ssize_t>(size)) {
      std::perror(name.c_str());
      return 1;
    }
    close(out);
  }
  return 0;
}
