// BMP streams: placeholder until the reader and writer land.
#include "image/dib.h"
#include "image/dib_rle.h"

void ExpandRle(TDIBSharedImage& img) { img.Compression = 0; }
void TDIB::LoadFromStream(std::istream&) { throw EInvalidGraphic("DIB is invalid"); }
void TDIB::SaveToStream(std::ostream&) const {}
void TDIB::ReadData(std::istream&) { throw EInvalidGraphic("DIB is invalid"); }
void TDIB::WriteData(std::ostream&) const {}
void TDIB::LoadFromBytes(const uint8_t*, size_t) { throw EInvalidGraphic("DIB is invalid"); }
std::vector<uint8_t> TDIB::SaveToBytes() const { return {}; }
