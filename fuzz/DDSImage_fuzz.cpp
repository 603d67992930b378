// libFuzzer target for the DDS reader: any input must be refused or read
// without touching memory outside the input and the image's own buffer.
#include "graphics/DDSImage.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    DDSImage image;
    const size_t kept = image.Read(bytes, size);
    if (kept == 0) {
        if (image.data)
            abort();
        return 0;
    }
    if (!image.data || kept != size_t(image.totalSize) || kept > size - DDSImage::DATA_OFFSET)
        abort();
    if (std::memcmp(image.data.get(), bytes + DDSImage::DATA_OFFSET, kept) != 0)
        abort();
    return 0;
}
