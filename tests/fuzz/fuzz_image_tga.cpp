// Fuzz target: the TGA reader over arbitrary bytes. Any picture it returns must be within limits.
#include "tests/fuzz/ImageFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* theData, size_t theSize)
{
    CheckDecodedImage(ImageLib::DecodeTGAImage(theData, theSize));
    return 0;
}
