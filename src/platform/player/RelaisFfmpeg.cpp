// The FFmpeg functions the program calls, each relayed to the library loaded at run time (see
// ChargementFfmpeg.h). Each relay looks its function up once, at its first call; the program links
// no FFmpeg library, so a function it starts to call is added here or the link fails.
#include "platform/player/ChargementFfmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libavutil/tx.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QFile>
#include <QString>

namespace player {

namespace {

// The file a decoder of this thread works on (see FichierEnTravail); nullptr when none.
thread_local const char* t_fichierEnTravail = nullptr;

}  // namespace

FichierEnTravail::FichierEnTravail(const char* fichier) : avant_(t_fichierEnTravail)
{
    t_fichierEnTravail = fichier;
}

FichierEnTravail::~FichierEnTravail()
{
    t_fichierEnTravail = avant_;
}

namespace {

// The variable, read at the first touch of a file (a test sets it before it).
const char* variableLenteur()
{
    static const char* const fichier = std::getenv("KX7_TEST_FFMPEG_LENTEUR");
    return fichier;
}

}  // namespace

// A fault the tests inject: with KX7_TEST_FFMPEG_LENTEUR naming a file, every call of a demuxer or a
// decoder, and every open, stat, seek or read of a sound's or a video's bytes, first
// waits, while that file exists, the milliseconds its first line holds (2000 when it holds no
// number). A second line, when there is one, names a part of a path: only the calls on a file whose
// path holds it wait then, so that some files can be made slow beside files that read at once. A
// call that names no file is one on the file a decoder of this thread works on (FichierEnTravail);
// one made outside any decoder's work waits for no part of a path. The variable is read once;
// without it nothing is looked at, and no name is made.
void lenteurInjectee(const QString& fichierLu)
{
    if (variableLenteur() != nullptr)
        lenteurInjectee(QFile::encodeName(fichierLu).constData());
}

void lenteurInjectee(const char* fichierLu)
{
    const char* const fichier = variableLenteur();
    if (fichier == nullptr)
        return;
    if (fichierLu == nullptr || *fichierLu == '\0')
        fichierLu = t_fichierEnTravail;
    std::FILE* f = std::fopen(fichier, "rb");
    if (f == nullptr)
        return;
    char texte[1024] = {};
    const size_t lus = std::fread(texte, 1, sizeof texte - 1, f);
    std::fclose(f);
    texte[lus] = '\0';
    char* suite = nullptr;
    const long ms = std::strtol(texte, &suite, 10);
    // The part of a path, on the second line, without its line end.
    char* partie = std::strchr(suite, '\n');
    if (partie != nullptr) {
        ++partie;
        partie[std::strcspn(partie, "\r\n")] = '\0';
        if (*partie == '\0')
            partie = nullptr;
    }
    if (partie != nullptr && (fichierLu == nullptr || std::strstr(fichierLu, partie) == nullptr))
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 2000));
}

}  // namespace player

namespace {

// The file a demuxer reads, when it names one.
const char* fichierDe(const AVFormatContext* s)
{
    return s != nullptr ? s->url : nullptr;
}

}  // namespace

// Defines `nom` with the library's own signature: its parameters, then the same names as the
// arguments of the relayed call.
#define KX7_RELAIS(Retour, nom, parametres, arguments)                                            \
    Retour nom parametres                                                                         \
    {                                                                                             \
        static const auto reelle = reinterpret_cast<decltype(&nom)>(player::symboleFfmpeg(#nom)); \
        return reelle arguments;                                                                  \
    }

// The same for a call of a demuxer or a decoder, or a read: the injected fault comes first, for the
// file `fichier` (nullptr: the call names none).
#define KX7_RELAIS_LECTURE(Retour, nom, parametres, arguments, fichier)                           \
    Retour nom parametres                                                                         \
    {                                                                                             \
        static const auto reelle = reinterpret_cast<decltype(&nom)>(player::symboleFfmpeg(#nom)); \
        player::lenteurInjectee(fichier);                                                         \
        return reelle arguments;                                                                  \
    }

extern "C" {

// clang-format off
KX7_RELAIS(AVAudioFifo*, av_audio_fifo_alloc,
           (AVSampleFormat sample_fmt, int channels, int nb_samples),
           (sample_fmt, channels, nb_samples))
KX7_RELAIS(void, av_audio_fifo_free, (AVAudioFifo* af), (af))
KX7_RELAIS(int, av_audio_fifo_read, (AVAudioFifo* af, void** data, int nb_samples), (af, data, nb_samples))
KX7_RELAIS(int, av_audio_fifo_size, (AVAudioFifo* af), (af))
KX7_RELAIS(int, av_audio_fifo_write, (AVAudioFifo* af, void** data, int nb_samples), (af, data, nb_samples))
KX7_RELAIS(int, av_channel_layout_compare,
           (const AVChannelLayout* chl, const AVChannelLayout* chl1),
           (chl, chl1))
KX7_RELAIS(int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src), (dst, src))
KX7_RELAIS(void, av_channel_layout_default,
           (AVChannelLayout* ch_layout, int nb_channels),
           (ch_layout, nb_channels))
KX7_RELAIS(void, av_channel_layout_uninit, (AVChannelLayout* channel_layout), (channel_layout))
KX7_RELAIS(void, av_dict_free, (AVDictionary** m), (m))
KX7_RELAIS(AVDictionaryEntry*, av_dict_get,
           (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags),
           (m, key, prev, flags))
KX7_RELAIS(int, av_dict_set,
           (AVDictionary** pm, const char* key, const char* value, int flags),
           (pm, key, value, flags))
KX7_RELAIS(int, av_dict_set_int,
           (AVDictionary** pm, const char* key, int64_t value, int flags),
           (pm, key, value, flags))
KX7_RELAIS(int, av_find_best_stream,
           (AVFormatContext* ic, AVMediaType type, int wanted_stream_nb, int related_stream,
            const AVCodec** decoder_ret, int flags),
           (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
KX7_RELAIS(const AVInputFormat*, av_find_input_format, (const char* short_name), (short_name))
KX7_RELAIS(int, av_codec_is_decoder, (const AVCodec* codec), (codec))
KX7_RELAIS(AVFrame*, av_frame_alloc, (), ())
KX7_RELAIS(void, av_frame_free, (AVFrame** frame), (frame))
KX7_RELAIS(int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
KX7_RELAIS(void, av_frame_unref, (AVFrame* frame), (frame))
KX7_RELAIS(void, av_free, (void* ptr), (ptr))
KX7_RELAIS(void, av_freep, (void* ptr), (ptr))
KX7_RELAIS(const AVOutputFormat*, av_guess_format,
           (const char* short_name, const char* filename, const char* mime_type),
           (short_name, filename, mime_type))
KX7_RELAIS(int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
KX7_RELAIS(void, av_log_set_level, (int level), (level))
KX7_RELAIS(void*, av_malloc, (size_t size), (size))
KX7_RELAIS(int, av_opt_get,
           (void* obj, const char* name, int search_flags, uint8_t** out_val),
           (obj, name, search_flags, out_val))
KX7_RELAIS(int, av_opt_set_int,
           (void* obj, const char* name, int64_t val, int search_flags),
           (obj, name, val, search_flags))
KX7_RELAIS(AVPacket*, av_packet_alloc, (), ())
KX7_RELAIS(void, av_packet_free, (AVPacket** pkt), (pkt))
KX7_RELAIS(void, av_packet_rescale_ts,
           (AVPacket* pkt, AVRational tb_src, AVRational tb_dst),
           (pkt, tb_src, tb_dst))
KX7_RELAIS(void, av_packet_unref, (AVPacket* pkt), (pkt))
KX7_RELAIS_LECTURE(int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt), fichierDe(s))
KX7_RELAIS(int64_t, av_rescale_rnd, (int64_t a, int64_t b, int64_t c, AVRounding rnd), (a, b, c, rnd))
KX7_RELAIS(int, av_samples_alloc_array_and_samples,
           (uint8_t*** audio_data, int* linesize, int nb_channels, int nb_samples, AVSampleFormat sample_fmt,
            int align),
           (audio_data, linesize, nb_channels, nb_samples, sample_fmt, align))
KX7_RELAIS(int, av_samples_set_silence,
           (uint8_t** audio_data, int offset, int nb_samples, int nb_channels, AVSampleFormat sample_fmt),
           (audio_data, offset, nb_samples, nb_channels, sample_fmt))
KX7_RELAIS_LECTURE(int, av_seek_frame,
           (AVFormatContext* s, int stream_index, int64_t timestamp, int flags),
           (s, stream_index, timestamp, flags), fichierDe(s))
KX7_RELAIS(int, av_tx_init,
           (AVTXContext** ctx, av_tx_fn* tx, AVTXType type, int inv, int len, const void* scale,
            uint64_t flags),
           (ctx, tx, type, inv, len, scale, flags))
KX7_RELAIS(void, av_tx_uninit, (AVTXContext** ctx), (ctx))
KX7_RELAIS(int, av_write_trailer, (AVFormatContext* s), (s))
KX7_RELAIS(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
KX7_RELAIS(const AVCodec*, avcodec_find_decoder, (AVCodecID id), (id))
KX7_RELAIS(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
KX7_RELAIS_LECTURE(void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx), nullptr)
KX7_RELAIS(void, avcodec_free_context, (AVCodecContext** avctx), (avctx))
KX7_RELAIS(const char*, avcodec_get_name, (AVCodecID id), (id))
KX7_RELAIS(int, avcodec_parameters_from_context,
           (AVCodecParameters* par, const AVCodecContext* codec),
           (par, codec))
KX7_RELAIS(int, avcodec_parameters_to_context,
           (AVCodecContext* codec, const AVCodecParameters* par),
           (codec, par))
KX7_RELAIS_LECTURE(int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame), nullptr)
KX7_RELAIS(int, avcodec_receive_packet, (AVCodecContext* avctx, AVPacket* avpkt), (avctx, avpkt))
KX7_RELAIS(int, avcodec_send_frame, (AVCodecContext* avctx, const AVFrame* frame), (avctx, frame))
KX7_RELAIS_LECTURE(int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt), nullptr)
KX7_RELAIS(AVFormatContext*, avformat_alloc_context, (), ())
KX7_RELAIS(int, avformat_alloc_output_context2,
           (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name,
            const char* filename),
           (ctx, oformat, format_name, filename))
KX7_RELAIS_LECTURE(void, avformat_close_input, (AVFormatContext** s), (s), s != nullptr ? fichierDe(*s) : nullptr)
KX7_RELAIS_LECTURE(int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options),
                   fichierDe(ic))
KX7_RELAIS(void, avformat_free_context, (AVFormatContext* s), (s))
KX7_RELAIS(AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* c), (s, c))
KX7_RELAIS_LECTURE(int, avformat_open_input,
           (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options),
           (ps, url, fmt, options), url)
KX7_RELAIS(unsigned, avformat_version, (), ())
KX7_RELAIS(int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options))
KX7_RELAIS(AVIOContext*, avio_alloc_context,
           (unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
            int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
            int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
            int64_t (*seek)(void* opaque, int64_t offset, int whence)),
           (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
KX7_RELAIS(int, avio_closep, (AVIOContext** s), (s))
KX7_RELAIS(void, avio_context_free, (AVIOContext** s), (s))
KX7_RELAIS(void, avio_flush, (AVIOContext* s), (s))
KX7_RELAIS_LECTURE(int, avio_open2,
           (AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* int_cb,
            AVDictionary** options),
           (s, url, flags, int_cb, options), url)
KX7_RELAIS_LECTURE(int, avio_read, (AVIOContext* s, unsigned char* buf, int size), (s, buf, size), nullptr)
KX7_RELAIS_LECTURE(int, avio_read_partial, (AVIOContext* s, unsigned char* buf, int size), (s, buf, size),
                   nullptr)
KX7_RELAIS(int, swr_alloc_set_opts2,
           (SwrContext** ps, AVChannelLayout* out_ch_layout, AVSampleFormat out_sample_fmt,
            int out_sample_rate, AVChannelLayout* in_ch_layout, AVSampleFormat in_sample_fmt,
            int in_sample_rate, int log_offset, void* log_ctx),
           (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate,
            log_offset, log_ctx))
KX7_RELAIS(int, swr_convert,
           (SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count),
           (s, out, out_count, in, in_count))
KX7_RELAIS(void, swr_free, (SwrContext** s), (s))
KX7_RELAIS(int, swr_get_out_samples, (SwrContext* s, int in_samples), (s, in_samples))
KX7_RELAIS(int, swr_init, (SwrContext* s), (s))
KX7_RELAIS(int, swr_set_matrix, (SwrContext* s, const double* matrix, int stride), (s, matrix, stride))
KX7_RELAIS(void, sws_freeContext, (SwsContext* swsContext), (swsContext))
KX7_RELAIS(SwsContext*, sws_getCachedContext,
           (SwsContext* context, int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
            AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
            const double* param),
           (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
KX7_RELAIS(int, sws_scale,
           (SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[], int srcSliceY,
            int srcSliceH, uint8_t* const dst[], const int dstStride[]),
           (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
// clang-format on

// A decoder's opening is a decoder's call; an encoder's (the sound editor's export) is not.
int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options)
{
    static const auto reelle =
        reinterpret_cast<decltype(&avcodec_open2)>(player::symboleFfmpeg("avcodec_open2"));
    const AVCodec* ouvert = codec != nullptr ? codec : (avctx != nullptr ? avctx->codec : nullptr);
    if (ouvert != nullptr && av_codec_is_decoder(ouvert))
        player::lenteurInjectee(nullptr);
    return reelle(avctx, codec, options);
}

}  // extern "C"
