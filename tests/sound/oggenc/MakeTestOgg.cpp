// Test fixture maker: writes a short Ogg Vorbis file of sine tones with libvorbis.
//
//   make_test_ogg OUT.ogg CHANNELS RATE FRAMES [HZ]
//
// Channel c holds a sine of HZ x (c + 1) Hz at half scale. Deterministic: the same arguments give
// the same bytes.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// libogg hands out a page as two buffers, so the header goes first and the body straight after it.
// A short write of either gives false, and the body is not tried once the header has failed.
bool WritePage(FILE* theFile, const ogg_page& thePage)
{
    return std::fwrite(thePage.header, 1, static_cast<size_t>(thePage.header_len), theFile) ==
               static_cast<size_t>(thePage.header_len) &&
           std::fwrite(thePage.body, 1, static_cast<size_t>(thePage.body_len), theFile) ==
               static_cast<size_t>(thePage.body_len);
}

} // namespace

int main(int argc, char** argv)
{
    // The program's name and four arguments make five; only HZ may be left out. The exit status
    // tells the failures apart: 2 for the arguments or the output file, 3 for the encoder setup, 1
    // for a failed write.
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s OUT.ogg CHANNELS RATE FRAMES [HZ]\n", argv[0]);
        return 2;
    }
    const int aChannels = std::atoi(argv[2]);
    const long aRate = std::atol(argv[3]);
    const long aFrames = std::atol(argv[4]);
    const double aHz = argc > 5 ? std::atof(argv[5]) : 440.0;
    FILE* aFile = std::fopen(argv[1], "wb");
    // atoi and atol give 0 for text that is not a number, so such arguments fail these lower
    // bounds too.
    if (aFile == nullptr || aChannels < 1 || aChannels > 2 || aRate < 8000 || aFrames < 1)
        return 2;

    vorbis_info anInfo;
    vorbis_info_init(&anInfo);
    // Variable bit rate at quality 0.4. The call fails when libvorbis has no mode for this rate
    // and channel count.
    if (vorbis_encode_init_vbr(&anInfo, aChannels, aRate, 0.4f) != 0)
        return 3;
    vorbis_comment aComment;
    vorbis_comment_init(&aComment);
    vorbis_dsp_state aDsp;
    vorbis_analysis_init(&aDsp, &anInfo);
    vorbis_block aBlock;
    vorbis_block_init(&aDsp, &aBlock);
    ogg_stream_state aStream;
    // The stream's serial number is fixed, not random as is usual, because it is stored in each
    // page and would change the bytes from run to run.
    ogg_stream_init(&aStream, 1234);

    ogg_packet aHeader, aCommentPacket, aCodePacket;
    // A Vorbis stream must open with these three packets in this order: identification, comments,
    // codebooks.
    vorbis_analysis_headerout(&aDsp, &aComment, &aHeader, &aCommentPacket, &aCodePacket);
    ogg_stream_packetin(&aStream, &aHeader);
    ogg_stream_packetin(&aStream, &aCommentPacket);
    ogg_stream_packetin(&aStream, &aCodePacket);
    ogg_page aPage;
    bool anOk = true;
    // Flush puts out a page even when it is not full, so the first audio packet begins on a page
    // of its own, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&aStream, &aPage) != 0)
        anOk = anOk && WritePage(aFile, aPage);

    long aDone = 0;
    bool anEnd = false;
    while (!anEnd) {
        long aCount = aFrames - aDone < 1024 ? aFrames - aDone : 1024;
        // Writing 0 samples tells libvorbis that the input is over. With 2500 frames the passes
        // take 1024, 1024, 452 and then 0; the packets that follow carry the end mark that stops
        // the outer loop.
        if (aCount == 0) {
            vorbis_analysis_wrote(&aDsp, 0);
        } else {
            float** aBuffer = vorbis_analysis_buffer(&aDsp, static_cast<int>(aCount));
            // The phase comes from the frame's place in the whole file, aDone + i, so the sine
            // runs on without a jump from one block to the next.
            for (long i = 0; i < aCount; ++i)
                for (int c = 0; c < aChannels; ++c)
                    aBuffer[c][i] = static_cast<float>(
                        0.5 * std::sin(2.0 * M_PI * aHz * (c + 1) * static_cast<double>(aDone + i) / aRate));
            vorbis_analysis_wrote(&aDsp, static_cast<int>(aCount));
            aDone += aCount;
        }
        // One write can make no block or several, so each stage is drained before more sound is
        // fed in: blocks, then packets, then pages.
        while (vorbis_analysis_blockout(&aDsp, &aBlock) == 1) {
            vorbis_analysis(&aBlock, nullptr);
            vorbis_bitrate_addblock(&aBlock);
            ogg_packet aPacket;
            while (vorbis_bitrate_flushpacket(&aDsp, &aPacket) != 0) {
                ogg_stream_packetin(&aStream, &aPacket);
                while (ogg_stream_pageout(&aStream, &aPage) != 0) {
                    anOk = anOk && WritePage(aFile, aPage);
                    if (ogg_page_eos(&aPage))
                        anEnd = true;
                }
            }
        }
    }
    // The info goes last because the encoder state set up from it still points to it.
    ogg_stream_clear(&aStream);
    vorbis_block_clear(&aBlock);
    vorbis_dsp_clear(&aDsp);
    vorbis_comment_clear(&aComment);
    vorbis_info_clear(&anInfo);
    // fclose writes out what stdio still buffers, so a full disk may show only here. It stands
    // before the && so that the file is closed even after an earlier failure.
    anOk = std::fclose(aFile) == 0 && anOk;
    return anOk ? 0 : 1;
}
