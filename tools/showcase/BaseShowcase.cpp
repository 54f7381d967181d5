// Shows what the foundation can do so far.
#include "platform/rtl/Classes.h"

#include <cstdio>

int main() {
    std::printf("Thermion 7 foundation\n");
    std::printf("TComponent descends from %s\n", Rtl::TComponent::StaticClass().Parent->Name);
    return 0;
}
