// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/NonFiniteInput.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo
{
/** What an engine does with every host block: silence while it is not prepared; otherwise non-finite input made silent, then the block's first channels (as
    many as the engine was prepared for) handed to processChunk in consecutive chunks of at
    most chunkSize samples, each processed exactly as if the host had sent it as a block of
    its own. An empty block is one empty chunk, so that it is still seen. */
template <typename ProcessChunk>
void processInHostChunks (juce::AudioBuffer<float>& buffer,
                          bool prepared,
                          int engineChannels,
                          size_t chunkSize,
                          ProcessChunk&& processChunk)
{
    if (! prepared)
    {
        buffer.clear();
        return;
    }

    const auto hostBlock = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (
        0, static_cast<size_t> (juce::jmin (buffer.getNumChannels(), engineChannels)));
    replaceNonFiniteSamples (hostBlock);

    const auto total = hostBlock.getNumSamples();
    size_t start = 0;

    do
    {
        const auto length = juce::jmin (chunkSize, total - start);
        processChunk (hostBlock.getSubBlock (start, length));
        start += length;
    } while (start < total);
}
} // namespace kalvo
