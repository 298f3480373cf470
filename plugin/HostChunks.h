#pragma once

#include <juce_dsp/juce_dsp.h>

namespace kalvo
{
/** Hands a host block to process in consecutive chunks of at most chunkSize samples, each
    processed exactly as if the host had sent it as a block of its own. An empty block is
    one empty chunk, so that it is still seen. */
template <typename Process>
void forEachHostChunk (const juce::dsp::AudioBlock<float>& hostBlock, size_t chunkSize, Process&& process)
{
    const auto total = hostBlock.getNumSamples();
    size_t start = 0;

    do
    {
        const auto length = juce::jmin (chunkSize, total - start);
        process (hostBlock.getSubBlock (start, length));
        start += length;
    } while (start < total);
}
} // namespace kalvo
