#pragma once
// Pixel format conversions and image shifts and rotations.
//
// Buffers have no row padding. 32-bit pixels are little-endian words whose
// bytes are weighed by position: byte 0 takes the red weight, byte 1 green,
// byte 2 blue; byte 3 is ignored on input and written as 0. The caller
// provides buffers of the right size. A width or height of 0 or less leaves
// the destination unchanged.

#include <QString>
#include <opencv2/core.hpp>

// Fixed-point luma weights: entry i = floor(0.299*1024*i), 256+i =
// floor(0.587*1024*i), 512+i = floor(0.114*1024*i). Rounded down on purpose:
// a grey pixel (v, v, v) converts to v - 1 except for 0, 125 and 250, and the
// users' thresholds are set on these values.
extern const int gaRGB2Gray[768];

// Grey and hue planes of a whole frame: one pass without allocation, in
// bands of rows on OpenCV's threads.
void RGBA2Gray(unsigned char* gray, int* rgba, int width, int height);
void RGB2Gray(unsigned char* gray, int* rgba, int width, int height);
void RGBA2Hue(unsigned char* hue, int* rgba, int width, int height);
// Hue of one pixel, 0..254 (42.5 steps per sixth of the circle); 0 for greys.
unsigned char RGB2HueByte(unsigned char r, unsigned char g, unsigned char b);
void Gray2RGBA(unsigned char* gray, int* rgba, int width, int height);
void Gray2RGB(unsigned char* gray, int* rgba, int width, int height);
void Gray24To8(unsigned char* gray, unsigned char* src24, int width, int height);
void RGB2RGBA(unsigned char* dst32, unsigned char* src24, int width, int height);
void ExtractRGBA(unsigned char* c0, unsigned char* c1, unsigned char* c2, unsigned char* src32, int width, int height);
void GenRGBA(unsigned char* c0, unsigned char* c1, unsigned char* c2, unsigned char* dst32, int width, int height);

// Bilinear demosaicing of a mosaic whose even rows hold green at even columns
// and the byte-0 colour at odd columns, and whose odd rows hold the byte-2
// colour at even columns and green at odd columns.
void Bayer2RGBA(const unsigned char* mosaic, unsigned char* dst32, int width, int height);
// One border row of Bayer2RGBA. otherRow is its only neighbouring row (null
// for a one-row image); firstColourOrder is the byte (0 or 2) of the colour
// that the row itself carries beside green.
void BorderBayer2RGBA(const unsigned char* row, const unsigned char* otherRow, unsigned char* dst32, int width,
                      int startsWithGreen, int firstColourOrder);

// Semi-planar YUV 4:2:0 frames (one channel, 1.5 x height rows).
void yuv420sp2rgb(cv::Mat frame, unsigned char* dst);
void yuv420sp2rgba(cv::Mat frame, unsigned char* dst);
void yuv420sp2gray(cv::Mat frame, unsigned char* dst);

// Planar YV12 frames (Y, then V, then U). False for null buffers, an empty
// image or a width below 2. The fifth argument is not used.
bool YV12_to_Gray(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip);
bool YV12_to_RGB24(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip);
bool YV12_to_RGB32(unsigned char* src, unsigned char* dst, int width, int height, bool, bool flip);

// Shifts an 8-bit one-channel image by (dx, dy) with zero fill; dst must
// already have the source's size and type.
void MoveImage(cv::Mat src, cv::Mat& dst, int dx, int dy);
// Rotates about centre by angle degrees (counter-clockwise on the screen),
// then shifts; uncovered pixels are 0. src and dst may be the same image;
// a destination of its own is warped into without copying the source.
void TransformImage(cv::Mat src, cv::Mat& dst, cv::Point shift, cv::Point centre, double angle);
// Does nothing.
void Threshold(const cv::Mat&, const cv::Mat&, cv::Mat, int, int);
// Writes the grey weights as a text listing into "RGB2Gray.txt" of the working directory.
void GenRGB2Gray();
// False when the first line naming "Received" has 0 (or no number) as its
// second word; true otherwise.
bool checkDevelop(QString text);
