// The least a C++ program linked like ours does: start, print, end.  The
// reference for the cost of one `quote` call beyond the process itself.
#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}
