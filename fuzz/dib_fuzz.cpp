// Feeds arbitrary bytes to the picture reader: it must give a picture, no picture or its error.
#include <cstddef>
#include <cstdint>

#include "DIB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const auto Picture = ReadPictureData(TBytes(Data, Size));
    if (Picture) {
      // Touch the corners and the table, as the image list does when it prepares the picture.
      Picture->Pixel(0, 0);
      Picture->Pixel(Picture->Width() - 1, Picture->Height() - 1);
      volatile std::size_t Entries = Picture->ColorTable().size();
      (void)Entries;
    }
  } catch (const Exception&) {
  }
  return 0;
}
