/* Configure-time check: exits 0 when libsndfile lists the MPEG format (MP3 decoding). */
#include <sndfile.h>

int main(void) {
  int count = 0;
  sf_command(NULL, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info = {0};
    info.format = i;
    if (sf_command(NULL, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
      return 0;
  }
  return 1;
}
