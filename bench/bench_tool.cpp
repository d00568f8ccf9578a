// Helper of bench/whole_process.sh:
//   tessly-bench-tool pictures DIR SIDE      the test pictures as DIR/<kind>.bmp
//   tessly-bench-tool libpng-save IN OUT.png  IN saved by libpng with its defaults
//                                            (zlib level 6, every filter tried per row)
//   tessly-bench-tool seam-compare [CORPUS]   fade against seam cut (seam_compare.cpp)
//   tessly-bench-tool material-seams [CORPUS] seam scores of the material maps (material_compare.cpp)
//   tessly-bench-tool material-textures DIR SIDE  seamless brick.png and gravel.png
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/test_pictures.h"
#include "image/files.h"

namespace {

int SaveWithLibpngDefaults(const std::string& in, const std::string& out) {
  TDIB picture;
  if (!LoadPicture(in, picture)) return std::fprintf(stderr, "%s could not be opened.\n", in.c_str()), 1;
  FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return std::perror(out.c_str()), 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(picture.Width()), png_uint_32(picture.Height()), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < picture.Height(); ++y) png_write_row(png, const_cast<png_bytep>(picture.ConstScanLine(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int SeamCompare(const std::string& corpus);
int MaterialSeams(const std::string& corpus);
int MaterialTextures(const std::string& dir, int side);

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "pictures" && argc == 4) {
    const int side = std::atoi(argv[3]);
    for (const auto& p : bench_pictures::kPictures)
      if (!SavePicture(std::string(argv[2]) + "/" + p.Name + ".bmp", p.Make(side, side), 75)) return 1;
    return 0;
  }
  if (command == "libpng-save" && argc == 4) return SaveWithLibpngDefaults(argv[2], argv[3]);
  if (command == "seam-compare" && argc <= 3) return SeamCompare(argc == 3 ? argv[2] : "");
  if (command == "material-seams" && argc <= 3) return MaterialSeams(argc == 3 ? argv[2] : "");
  if (command == "material-textures" && argc == 4) return MaterialTextures(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: %s pictures DIR SIDE | libpng-save IN OUT.png | seam-compare [CORPUS] | material-seams [CORPUS] "
               "| material-textures DIR SIDE\n",
               argv[0]);
  return 2;
}
