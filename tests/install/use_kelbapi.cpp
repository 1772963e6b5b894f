// A C++ program built against the installed kelbapi with pkg-config: the boot
// order functions, which take a standard list.
#include <kelbapi.h>

#include <cstdio>

int main() {
  USHORT err = 0xBEEF;
  if (Init() != TRUE) return 1;
  BootOrderList order;
  if (GetBootOrder(0, &order, err) != TRUE || order.size() != 3) return 2;
  order.reverse();
  if (SetBootOrder(0, order, err) != TRUE) return 3;
  BootOrderList again;
  if (GetBootOrder(0, &again, err) != TRUE || again != order) return 4;
  std::printf("use_kelbapi++: ok, %zu boot entries, first %d:%d\n", again.size(), again.front().first,
              again.front().second);
  return 0;
}
