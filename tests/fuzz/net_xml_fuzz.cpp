// libFuzzer target: the XML reader must never crash and must keep its properties.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "net_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string failure = netcheck::CheckXml({reinterpret_cast<const char*>(data), size});
    if (!failure.empty()) {
        std::fprintf(stderr, "XML check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
