// The benchmark's baseline: reads every file named on the command line to its end and does
// nothing else.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
  static char buffer[1 << 16];
  unsigned long long total = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      std::perror(argv[i]);
      return 1;
    }
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) total += static_cast<unsigned long long>(n);
    close(fd);
  }
  return total == 0 ? 1 : 0;
}
