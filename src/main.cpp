#include "lib/run.hpp"

int main() {
  sealdrop::run();
}
