// The thumbnail decoder alone in an executable of its own, to weigh its start against the console's
// executable started as the decoder (thumbnail_bench).
#include "platform/console_process.h"
#include "platform/thumbnail_decoder.h"

int main(int argc, char** argv)
{
    if (!ConsoleProcess::isAsked(argc, argv, ThumbnailDecoder::kArgument)) return 2;
    return ThumbnailDecoder::run(argc, argv);
}
