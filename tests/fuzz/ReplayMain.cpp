// SPDX-License-Identifier: AGPL-3.0-or-later
// Replays inputs through a fuzz target without libFuzzer: ReplayMain FILE_OR_FOLDER...
// Lets any build (g++ with ASan and UBSan in CI) check the seeds and the kept regressions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by whichever fuzz target is linked in, so this one main replays for every target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
// A path that is not a directory is returned unchanged, so a missing file is reported later by
// replay. A folder yields only its own regular files, in iteration order, without descending into
// subfolders.
std::vector<std::filesystem::path> inputsIn (const std::filesystem::path& path)
{
    if (! std::filesystem::is_directory (path))
        return { path };

    std::vector<std::filesystem::path> files;

    for (const auto& entry : std::filesystem::directory_iterator (path))
        if (entry.is_regular_file())
            files.push_back (entry.path());

    return files;
}

bool replay (const std::filesystem::path& file)
{
    std::ifstream stream (file, std::ios::binary);

    if (! stream)
    {
        std::fprintf (stderr, "replay: cannot read %s\n", file.c_str());
        return false;
    }

    // An empty file becomes a zero-size input.
    const std::vector<std::uint8_t> bytes { std::istreambuf_iterator<char> (stream), {} };
    // The result is ignored; a broken invariant aborts the process instead.
    LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);
    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        for (const auto& file : inputsIn (argv[i]))
        {
            // The first unreadable file ends the run with exit code 1.
            if (! replay (file))
                return 1;

            ++replayed;
        }
    }

    std::printf ("replay: %d inputs, no invariant broken\n", replayed);
    // A run that finds no inputs at all also fails, so an empty seed folder cannot pass unnoticed.
    return replayed > 0 ? 0 : 1;
}
