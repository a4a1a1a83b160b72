/*
 * Encodes frames pulled from a callback into Ogg Vorbis pages and writes them to an open file.
 * Each chunk passes through libvorbis analysis as blocks, then packets, which libogg gathers into
 * pages. The three header packets must go in before any audio. The main loop ends when a page
 * marked end-of-stream comes out, not when the frames run out.
 */
#include "OggVorbisWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace Tools {

namespace {

bool WritePage(std::FILE* theFile, const ogg_page& thePage)
{
    return std::fwrite(thePage.header, 1, static_cast<size_t>(thePage.header_len), theFile) ==
               static_cast<size_t>(thePage.header_len) &&
           std::fwrite(thePage.body, 1, static_cast<size_t>(thePage.body_len), theFile) ==
               static_cast<size_t>(thePage.body_len);
}

} // namespace

OggVorbisResult WriteOggVorbis(std::FILE* theFile, const OggVorbisSettings& theSettings, long theFrames,
                               const OggVorbisFill& theFill)
{
    vorbis_info anInfo;
    vorbis_info_init(&anInfo);
    if (vorbis_encode_init_vbr(&anInfo, theSettings.mChannels, theSettings.mRate, theSettings.mQuality) != 0) {
        vorbis_info_clear(&anInfo);
        return OggVorbisResult::EncoderFailed;
    }
    vorbis_comment aComment;
    vorbis_comment_init(&aComment);
    if (theSettings.mComment != nullptr)
        vorbis_comment_add_tag(&aComment, "COMMENT", theSettings.mComment);
    vorbis_dsp_state aDsp;
    vorbis_analysis_init(&aDsp, &anInfo);
    vorbis_block aBlock;
    vorbis_block_init(&aDsp, &aBlock);
    ogg_stream_state aStream;
    ogg_stream_init(&aStream, theSettings.mSerial);

    ogg_packet aHeader, aCommentPacket, aCodePacket;
    vorbis_analysis_headerout(&aDsp, &aComment, &aHeader, &aCommentPacket, &aCodePacket);
    ogg_stream_packetin(&aStream, &aHeader);
    ogg_stream_packetin(&aStream, &aCommentPacket);
    ogg_stream_packetin(&aStream, &aCodePacket);
    ogg_page aPage;
    bool anOk = true;
    // Flushing forces out even a part-filled page, so the audio starts on a fresh page as Vorbis
    // in Ogg requires. Once a write fails, the short-circuit skips later writes while encoding
    // runs on to the common cleanup.
    while (ogg_stream_flush(&aStream, &aPage) != 0)
        anOk = anOk && WritePage(theFile, aPage);

    long aDone = 0;
    bool anEnd = false;
    while (!anEnd) {
        // With 2500 frames and a chunk of 1024 the counts are 1024, 1024, 452 and then 0.
        const long aCount = std::min(theSettings.mChunk, theFrames - aDone);
        if (aCount == 0) {
            // A count of zero tells libvorbis the input is over, so it marks its last packet
            // end-of-stream.
            vorbis_analysis_wrote(&aDsp, 0);
        } else {
            float** aBuffer = vorbis_analysis_buffer(&aDsp, static_cast<int>(aCount));
            theFill(aBuffer, aDone, aCount);
            vorbis_analysis_wrote(&aDsp, static_cast<int>(aCount));
            aDone += aCount;
        }
        while (vorbis_analysis_blockout(&aDsp, &aBlock) == 1) {
            // No packet is taken here because the bitrate calls below deliver it.
            vorbis_analysis(&aBlock, nullptr);
            vorbis_bitrate_addblock(&aBlock);
            ogg_packet aPacket;
            while (vorbis_bitrate_flushpacket(&aDsp, &aPacket) != 0) {
                ogg_stream_packetin(&aStream, &aPacket);
                while (ogg_stream_pageout(&aStream, &aPage) != 0) {
                    anOk = anOk && WritePage(theFile, aPage);
                    if (ogg_page_eos(&aPage))
                        anEnd = true;
                }
            }
        }
    }
    // Torn down in reverse order of setup, since the analysis state still refers to anInfo.
    ogg_stream_clear(&aStream);
    vorbis_block_clear(&aBlock);
    vorbis_dsp_clear(&aDsp);
    vorbis_comment_clear(&aComment);
    vorbis_info_clear(&anInfo);
    return anOk ? OggVorbisResult::Ok : OggVorbisResult::WriteFailed;
}

} // namespace Tools
