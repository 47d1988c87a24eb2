#pragma once

#include "files/outcome.h"

#include <QIODevice>
#include <QString>

#include <memory>

class QFile;

namespace pictures {

// No picture the menu can show comes near this (a 100-megapixel photo is under 100 MB as JPEG,
// about 300 MB as an 8-bit PNG and 450 MB as a 16-bit one); a larger file is refused from its
// size, before a byte of it is read.
inline constexpr qint64 kMaxPictureFileBytes = 512LL << 20;

// A picture file as its decoder gets to see it: only the parts of the file that the first
// picture in it needs, found from the file's own structure before anything is decoded, and what
// that structure tells about the decode.
//
// Qt's readers are handed this instead of the file because, left to themselves, they read
// further than the picture: the GIF reader reads every frame to the end of the file to tell the
// first one's size, the WebP reader reads the whole file into memory, and the PNG reader reads
// every chunk, inflating text chunks that the menu never shows and stepping through private
// chunks of any length. None of Qt's readers lets its caller set such limits, so the file is cut
// down in front of them:
// - PNG: the critical chunks and those that change how the pixels look; text, private and
//   unknown chunks are stepped over unread, and the image data ends where no valid compressed
//   image of the declared size could still go on;
// - GIF: up to the end of the first frame, then the GIF's end;
// - WebP: the length that its RIFF header declares;
// - JPEG: the whole file, but a JPEG whose decoder would keep every coefficient of the picture
//   (progressive, or colours in separate scans) is walked to its end first, to count its scans;
// - anything else: the whole file.
struct PictureFile {
    std::unique_ptr<QIODevice> device; // open for reading
    // The memory that the decoder itself takes on top of the picture: a JPEG decoder's
    // buffer of every DCT coefficient, kept where the picture comes in several scans.
    qint64 decoderBytes = 0;
    // An interlaced PNG comes in seven passes over the whole picture, so its decoder cannot
    // scale it while reading: it is decoded whole.
    bool decodedWhole = false;
};

// A JPEG decoder keeps every DCT coefficient of a picture that comes in several scans: 128
// bytes for each 8 x 8 block of each colour. This is enough for a progressive photo of 100
// megapixels in the usual 4:2:0 sampling (290 MiB); a JPEG that would need more is refused.
// Decodes that need such a buffer share this budget, so that it bounds them all together.
// Qt's JPEG reader gives no hold on libjpeg's own memory limit (max_memory_to_use); the markers
// before the first scan tell the buffer's size exactly, so the file is judged from them before
// any decoder sees it, Qt's reader or the straight decode of photos (jpegscaled.h) alike.
inline constexpr qint64 kDecoderMemoryBudget = 320LL << 20;
// Real progressive JPEGs come in about 10 scans (libjpeg's own progression has 10; optimizing
// encoders try a few dozen at most). Each scan costs a pass over the coefficients, so a file that
// repeats one scan thousands of times takes minutes; libjpeg-turbo advises stopping after a few
// hundred.
inline constexpr int kMaxJpegScans = 100;
// Each scan costs a pass over the blocks of its components, so the scans' time is bounded by
// their blocks all together: 18 passes over the largest picture the budget above admits (2.6
// million blocks). libjpeg's own progression of a 100-megapixel photo in 4:2:0 takes 14
// million.
inline constexpr qint64 kMaxJpegScanBlocks = 48'000'000;

// How much a decode of the picture at path costs, in decodes of a baseline JPEG of the same
// size: a JPEG in several scans (progressive) makes a pass over all of its coefficients for
// each scan and then another to turn them into pixels, about four times the work. Told from the
// markers in the file's first 64 KiB; anything else, or a file that cannot be read, costs 1.
int decodeCost(const QString& path);

// Reads the structure of file (open, at any position), no more of it than that structure
// needs, and refuses a file larger than kMaxPictureFileBytes or one whose structure would make
// the decoder exceed these bounds. file must outlive the device.
files::Outcome<PictureFile> pictureFile(QFile& file);

} // namespace pictures
