// A Windows program that only waits: tests copy it under the names of Steam and the game.
#include <windows.h>

int main() {
  Sleep(120'000);
  return 0;
}
