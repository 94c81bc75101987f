#include "ReverbConvolution.h"

#include "ExactZeros.h"
#include "VectorTargets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace
{
// Taps convolved directly; also the step on which all partition work is scheduled.
constexpr int headLength = 64;
// Partitions grow by this factor from tier to tier, up to the longest.
constexpr int tierGrowth = 8;
constexpr int longestPartition = 16384;

struct TierLayout
{
    int partitionSize, start, end;
};

std::vector<TierLayout> layoutTiers (int impulseLength)
{
    std::vector<TierLayout> tiers;

    for (int size = headLength, start = headLength; start < impulseLength;)
    {
        const int nextSize = juce::jmin (size * tierGrowth, longestPartition);
        // Starting a tier at twice its partition size leaves it one whole period of slack.
        const int end = nextSize == size ? impulseLength : juce::jmin (impulseLength, 2 * nextSize);
        tiers.push_back ({ size, start, end });
        start = end;
        size = nextSize;
    }

    return tiers;
}

//==============================================================================
// Complex radix-2 transform on split real and imaginary arrays (Stockham, unscaled), run one pass
// at a time so that a long transform can be spread over several callbacks.
class PartitionFft
{
public:
    explicit PartitionFft (int numPoints)
        : size (numPoints)
    {
        for (int n = size, stride = 1; n > 1; n /= 2, stride *= 2)
        {
            passes.push_back ({ stride, n / 2, (int) roots.re.size() });

            for (int k = 0; k < n / 2; ++k)
                roots.append (k, n);
        }

        for (int k = 0; k <= size / 2; ++k)
            realRoots.append (k, 2 * size);
    }

    int getNumPasses() const noexcept { return (int) passes.size(); }

    // Butterflies in one pass: each joins two points of each interleaved sequence.
    int getPassWork() const noexcept { return size / 2; }

    // Butterflies begin..end of one pass; butterfly k * stride + q works on sequence q.
    // Range ends are multiples of 32 or the end of the pass.
    TALVO_VECTOR_CLONES
    void performPass (int pass, bool inverse, const float* inRe, const float* inIm, float* outRe, float* outIm,
                      int begin, int end) const noexcept
    {
        const auto& plan = passes[(size_t) pass];
        const Pass p { this, plan, inverse ? -1.0f : 1.0f, inRe, inIm, outRe, outIm };

        // Runs of known length let the compiler vectorise: with short strides the runs go across
        // roots, otherwise along the sequences that share one root. Runs shorter than a cache line
        // along a root refetch their lines, whose power-of-two distances share cache sets.
        switch (plan.stride)
        {
            case 1:  p.acrossRoots<1> (begin, end); break;
            case 2:  p.acrossRoots<2> (begin / 2, end / 2); break;
            case 4:  p.acrossRoots<4> (begin / 4, end / 4); break;
            case 8:  p.acrossRoots<8> (begin / 8, end / 8); break;
            case 16: p.alongRoot<16> (begin, end); break;
            default: p.alongRoot<32> (begin, end); break;
        }
    }

    // Bins 0..size of 2 * size real samples (twice their spectrum), from the transform of those
    // samples packed as size complex points, even samples real and odd ones imaginary. Point k
    // pairs with point size - k, so pairs begin..end of 0..size / 2 fill bins k and size - k.
    TALVO_VECTOR_CLONES
    void unpackRealSpectrum (const float* re, const float* im, float* binsRe, float* binsIm, int begin, int end) const noexcept
    {
        if (begin == 0)
        {
            binsRe[0] = 2.0f * (re[0] + im[0]);
            binsIm[0] = 0.0f;
            binsRe[size] = 2.0f * (re[0] - im[0]);
            binsIm[size] = 0.0f;
        }

        for (int k = juce::jmax (1, begin); k < end; ++k)
        {
            const float ar = re[k], ai = im[k], br = re[size - k], bi = im[size - k];
            const float evenRe = ar + br, evenIm = ai - bi;
            const float oddRe = ai + bi, oddIm = br - ar;
            const float tr = realRoots.re[(size_t) k] * oddRe - realRoots.im[(size_t) k] * oddIm;
            const float ti = realRoots.re[(size_t) k] * oddIm + realRoots.im[(size_t) k] * oddRe;

            binsRe[k] = evenRe + tr;
            binsIm[k] = evenIm + ti;
            binsRe[size - k] = evenRe - tr;
            binsIm[size - k] = ti - evenIm;
        }
    }

    // The reverse of unpackRealSpectrum, again scaled by two, over the same pairs.
    TALVO_VECTOR_CLONES
    void packRealSpectrum (const float* binsRe, const float* binsIm, float* re, float* im, int begin, int end) const noexcept
    {
        if (begin == 0)
        {
            re[0] = binsRe[0] + binsRe[size];
            im[0] = binsRe[0] - binsRe[size];
        }

        for (int k = juce::jmax (1, begin); k < end; ++k)
        {
            const float xr = binsRe[k], xi = binsIm[k], yr = binsRe[size - k], yi = binsIm[size - k];
            const float evenRe = xr + yr, evenIm = xi - yi;
            const float dr = xr - yr, di = xi + yi;
            const float oddRe = dr * realRoots.re[(size_t) k] + di * realRoots.im[(size_t) k];
            const float oddIm = di * realRoots.re[(size_t) k] - dr * realRoots.im[(size_t) k];

            re[k] = evenRe - oddIm;
            im[k] = evenIm + oddRe;
            re[size - k] = evenRe + oddIm;
            im[size - k] = oddRe - evenIm;
        }
    }

private:
    struct PassPlan
    {
        int stride, numRoots, rootOffset;
    };

    struct RootTable
    {
        std::vector<float> re, im;

        void append (int k, int n)
        {
            const double angle = -2.0 * juce::MathConstants<double>::pi * k / n;
            re.push_back ((float) std::cos (angle));
            im.push_back ((float) std::sin (angle));
        }
    };

    struct Pass
    {
        const PartitionFft* fft;
        const PassPlan& plan;
        float sign;
        const float* inRe;
        const float* inIm;
        float* outRe;
        float* outIm;

        template <int stride>
        forcedinline void acrossRoots (int firstRoot, int endRoot) const noexcept
        {
            radix2AcrossRoots<stride> (inRe, inIm, outRe, outIm,
                                       fft->roots.re.data() + plan.rootOffset, fft->roots.im.data() + plan.rootOffset,
                                       stride * plan.numRoots, sign, firstRoot, endRoot);
        }

        template <int runLength>
        forcedinline void alongRoot (int begin, int end) const noexcept
        {
            const int distance = plan.stride * plan.numRoots;

            for (int index = begin; index < end; index += runLength)
            {
                const int k = index / plan.stride, q = index % plan.stride;
                const int in = plan.stride * k + q, out = 2 * plan.stride * k + q;
                const auto root = (size_t) (plan.rootOffset + k);

                radix2Run<runLength> (inRe + in, inIm + in, outRe + out, outIm + out, distance, plan.stride,
                                      fft->roots.re[root], sign * fft->roots.im[root]);
            }
        }
    };

    template <int stride>
    static forcedinline void radix2AcrossRoots (const float* __restrict inRe, const float* __restrict inIm,
                                   float* __restrict outRe, float* __restrict outIm,
                                   const float* __restrict rootRe, const float* __restrict rootIm,
                                   int distance, float sign, int firstRoot, int endRoot) noexcept
    {
        for (int k = firstRoot; k < endRoot; ++k)
        {
            const float wr = rootRe[k], wi = sign * rootIm[k];

            for (int q = 0; q < stride; ++q)
            {
                const int a = stride * k + q, b = a + distance, out = 2 * stride * k + q;
                const float dr = inRe[a] - inRe[b], di = inIm[a] - inIm[b];
                outRe[out] = inRe[a] + inRe[b];
                outIm[out] = inIm[a] + inIm[b];
                outRe[out + stride] = dr * wr - di * wi;
                outIm[out + stride] = dr * wi + di * wr;
            }
        }
    }

    template <int length>
    static forcedinline void radix2Run (const float* __restrict inRe, const float* __restrict inIm,
                           float* __restrict outRe, float* __restrict outIm,
                           int distance, int stride, float wr, float wi) noexcept
    {
        for (int q = 0; q < length; ++q)
        {
            const float dr = inRe[q] - inRe[q + distance], di = inIm[q] - inIm[q + distance];
            outRe[q] = inRe[q] + inRe[q + distance];
            outIm[q] = inIm[q] + inIm[q + distance];
            outRe[q + stride] = dr * wr - di * wi;
            outIm[q + stride] = dr * wi + di * wr;
        }
    }

    const int size;
    std::vector<PassPlan> passes;
    RootTable roots, realRoots;
};

//==============================================================================
// One run of equal partitions of the impulse, convolved by uniform overlap-save with a
// frequency-domain delay line. The work of one input block is a list of short steps (slices of
// the transform passes and of one product per partition); a tier with slack spreads them over
// the head periods of its own period, so that no callback carries a whole long transform.
class PartitionTier
{
public:
    PartitionTier (const float* impulse, const TierLayout& layout,
                   const float* inputRingToUse, int inputMaskToUse,
                   float* outputRingToUse, int outputMaskToUse)
        : size (layout.partitionSize),
          start (layout.start),
          numBins (size + 1),
          numPartitions ((layout.end - layout.start + size - 1) / size),
          periodsPerBlock (size / headLength),
          spreadPeriods (layout.start >= 2 * size ? periodsPerBlock : 1),
          fft (size),
          inputRing (inputRingToUse),
          outputRing (outputRingToUse),
          inputMask (inputMaskToUse),
          outputMask (outputMaskToUse)
    {
        // The four transform buffers start a kilobyte apart modulo 4 KiB, so that the power-of-two
        // distances of the passes do not make loads wait on unrelated stores (4K aliasing).
        workspace.resize ((size_t) (4 * size + 4 * workspaceSkew));

        for (size_t i = 0; i < 2; ++i)
        {
            workRe[i] = workspace.data() + (2 * i) * (size_t) (size + workspaceSkew);
            workIm[i] = workspace.data() + (2 * i + 1) * (size_t) (size + workspaceSkew);
        }

        for (auto* spectra : { &partitionRe, &partitionIm, &historyRe, &historyIm })
            spectra->resize ((size_t) (numPartitions * numBins));

        for (auto* bins : { &sumRe, &sumIm })
            bins->resize ((size_t) numBins);

        transformPartitions (impulse, layout.end);
        buildSteps();
        stepsDone = (int) steps.size();
    }

    // Called at the end of every head period; now is the time of the next sample, and silentInput
    // the number of exact zeros that the input ends with (0 when nothing may be skipped).
    void advance (juce::uint32 periodCount, juce::uint32 now, int silentInput) noexcept
    {
        const auto phase = (int) (periodCount & (juce::uint32) (periodsPerBlock - 1));

        if (phase == 0)
        {
            blockEnd = now;
            newestSlot = (newestSlot + 1) % numPartitions;
            stepsDone = 0;
            skipSilentBlock (silentInput >= 2 * size);
        }

        if (phase >= spreadPeriods)
            return;

        const auto numSteps = (int) steps.size();
        const int target = ((phase + 1) * numSteps + spreadPeriods - 1) / spreadPeriods;

        for (; stepsDone < target; ++stepsDone)
            runStep (steps[(size_t) stepsDone]);
    }

    bool isSilent() const noexcept { return audiblePartitions.empty(); }

    // Samples after the last input sample that is not zero by which every stored spectrum is zero
    // and every output of this tier has been taken: its window's last block, that block's turn
    // through every partition, one more period for the spread work and the start delay.
    int reachOfLastInput() const noexcept { return start + (numPartitions + 3) * size; }

    // Forgets every input block; the partitions of the impulse stay.
    void reset() noexcept
    {
        std::fill (historyRe.begin(), historyRe.end(), 0.0f);
        std::fill (historyIm.begin(), historyIm.end(), 0.0f);
        stepsDone = (int) steps.size();
        newestSlot = 0;
        blockEnd = 0;
        zeroSpectra = numPartitions;
    }

private:
    using StepFunction = void (PartitionTier::*) (int, int, int) noexcept;

    struct Step
    {
        StepFunction run;
        int index, begin, end;
    };

    // Under two microseconds of work: long stages are cut into slices of at most this many
    // butterflies, bins or samples.
    static constexpr int maxStepWork = 1024;

    void runStep (const Step& step) noexcept { (this->*step.run) (step.index, step.begin, step.end); }

    // A window of zeros transforms to a zero spectrum. When every stored spectrum is zero as well,
    // the block's products, its output and what it would store are all zero: it is dropped whole,
    // and the blocks after it keep their places in the schedule.
    void skipSilentBlock (bool silentWindow) noexcept
    {
        if (silentWindow && zeroSpectra == numPartitions)
        {
            stepsDone = (int) steps.size();
            return;
        }

        zeroSpectra = silentWindow ? juce::jmin (numPartitions, zeroSpectra + 1) : 0;
    }

    void addStage (StepFunction run, int index, int amount)
    {
        const int numSlices = (amount + maxStepWork - 1) / maxStepWork;
        // Slice ends stay multiples of 32, as the transform passes need.
        const int slice = ((amount + numSlices - 1) / numSlices + 31) / 32 * 32;

        for (int begin = 0; begin < amount; begin += slice)
            steps.push_back ({ run, index, begin, juce::jmin (amount, begin + slice) });
    }

    void buildSteps()
    {
        const int numPasses = fft.getNumPasses();
        const int numPairs = size / 2 + 1;

        addStage (&PartitionTier::loadWindow, 0, size);
        for (int pass = 0; pass < numPasses; ++pass)
            addStage (&PartitionTier::forwardPass, pass, fft.getPassWork());
        addStage (&PartitionTier::storeSpectrum, 0, numPairs);
        for (const int partition : audiblePartitions)
            addStage (&PartitionTier::multiplyAccumulate, partition, numBins);
        addStage (&PartitionTier::packSum, 0, numPairs);
        for (int pass = 0; pass < numPasses; ++pass)
            addStage (&PartitionTier::inversePass, pass, fft.getPassWork());
        addStage (&PartitionTier::addOutput, 0, size / 2);
    }

    void transformPartitions (const float* impulse, int end)
    {
        // Folds the scaling of the unpacking, packing and unscaled inverse into the partitions.
        const float gain = 1.0f / (8.0f * (float) size);
        const auto result = (size_t) (fft.getNumPasses() & 1);

        for (int partition = 0; partition < numPartitions; ++partition)
        {
            const int first = start + partition * size;
            const int count = juce::jmin (size, end - first);

            // A silent stretch, such as the pre-delay, needs no product at all.
            if (std::all_of (impulse + first, impulse + first + count, [] (float tap) { return tap == 0.0f; }))
                continue;

            audiblePartitions.push_back (partition);

            std::fill (workRe[0], workRe[0] + size, 0.0f);
            std::fill (workIm[0], workIm[0] + size, 0.0f);

            for (int i = 0; i < count; ++i)
                ((i & 1) == 0 ? workRe[0] : workIm[0])[i / 2] = impulse[first + i];

            for (int pass = 0; pass < fft.getNumPasses(); ++pass)
                performPass (pass, false, 0, fft.getPassWork());

            auto* re = partitionRe.data() + partition * numBins;
            auto* im = partitionIm.data() + partition * numBins;
            fft.unpackRealSpectrum (workRe[result], workIm[result], re, im, 0, size / 2 + 1);
            juce::FloatVectorOperations::multiply (re, gain, numBins);
            juce::FloatVectorOperations::multiply (im, gain, numBins);
        }
    }

    void performPass (int pass, bool inverse, int begin, int end) noexcept
    {
        const auto from = (size_t) (pass & 1), to = 1 - from;
        fft.performPass (pass, inverse, workRe[from], workIm[from], workRe[to], workIm[to], begin, end);
    }

    const float* transformed (const std::array<float*, 2>& work) const noexcept
    {
        return work[(size_t) (fft.getNumPasses() & 1)];
    }

    // The last two partitions' worth of input, packed as complex points.
    void loadWindow (int, int begin, int end) noexcept
    {
        const auto* window = inputRing + ((blockEnd - (juce::uint32) (2 * size)) & (juce::uint32) inputMask);

        for (auto k = (size_t) begin; k < (size_t) end; ++k)
        {
            workRe[0][k] = window[2 * k];
            workIm[0][k] = window[2 * k + 1];
        }
    }

    void forwardPass (int pass, int begin, int end) noexcept { performPass (pass, false, begin, end); }
    void inversePass (int pass, int begin, int end) noexcept { performPass (pass, true, begin, end); }

    void storeSpectrum (int, int begin, int end) noexcept
    {
        fft.unpackRealSpectrum (transformed (workRe), transformed (workIm),
                                historyRe.data() + newestSlot * numBins, historyIm.data() + newestSlot * numBins,
                                begin, end);
    }

    // Partition i meets the input spectrum of i blocks ago; the first product starts the sum afresh.
    TALVO_VECTOR_CLONES
    void multiplyAccumulate (int partition, int begin, int end) noexcept
    {
        const int slot = (newestSlot - partition + numPartitions) % numPartitions;
        const auto* xr = historyRe.data() + slot * numBins;
        const auto* xi = historyIm.data() + slot * numBins;
        const auto* hr = partitionRe.data() + partition * numBins;
        const auto* hi = partitionIm.data() + partition * numBins;
        auto* yr = sumRe.data();
        auto* yi = sumIm.data();

        if (partition == audiblePartitions.front())
        {
            for (int k = begin; k < end; ++k)
            {
                yr[k] = xr[k] * hr[k] - xi[k] * hi[k];
                yi[k] = xr[k] * hi[k] + xi[k] * hr[k];
            }

            return;
        }

        for (int k = begin; k < end; ++k)
        {
            yr[k] += xr[k] * hr[k] - xi[k] * hi[k];
            yi[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }

    void packSum (int, int begin, int end) noexcept
    {
        fft.packRealSpectrum (sumRe.data(), sumIm.data(), workRe[0], workIm[0], begin, end);
    }

    // The second half of the circular result is the valid one; it belongs start samples after
    // the block that produced it.
    void addOutput (int, int begin, int end) noexcept
    {
        const auto* re = transformed (workRe) + size / 2;
        const auto* im = transformed (workIm) + size / 2;
        auto* out = outputRing + ((blockEnd - (juce::uint32) size + (juce::uint32) start) & (juce::uint32) outputMask);

        for (auto k = (size_t) begin; k < (size_t) end; ++k)
        {
            out[2 * k] += re[k];
            out[2 * k + 1] += im[k];
        }
    }

    const int size, start, numBins, numPartitions, periodsPerBlock, spreadPeriods;
    const PartitionFft fft;
    const float* const inputRing;
    float* const outputRing;
    const int inputMask, outputMask;

    static constexpr int workspaceSkew = 256;

    std::vector<float> workspace;
    std::array<float*, 2> workRe {}, workIm {};
    std::vector<float> partitionRe, partitionIm, historyRe, historyIm, sumRe, sumIm;
    std::vector<int> audiblePartitions;
    std::vector<Step> steps;
    int stepsDone = 0, newestSlot = 0;
    // How many of the newest stored spectra are known to be zero; all of them at the start.
    int zeroSpectra = numPartitions;
    juce::uint32 blockEnd = 0;
};
} // namespace

//==============================================================================
class ReverbConvolution::Channel
{
public:
    Channel (const float* impulseSamples, int length)
        : headTaps (impulseSamples, impulseSamples + juce::jmin (length, headLength))
    {
        const auto layout = layoutTiers (length);
        int longest = headLength, reach = headLength;

        for (const auto& tier : layout)
        {
            longest = juce::jmax (longest, tier.partitionSize);
            reach = juce::jmax (reach, tier.start + tier.partitionSize);
        }

        // Every input sample is written twice, so any window up to the ring's size reads contiguously.
        inputSize = juce::nextPowerOfTwo (2 * longest);
        inputRing.resize ((size_t) (2 * inputSize));
        outputRing.resize ((size_t) juce::nextPowerOfTwo (reach));

        for (const auto& tier : layout)
        {
            auto partitions = std::make_unique<PartitionTier> (impulseSamples, tier, inputRing.data(), inputSize - 1,
                                                               outputRing.data(), (int) outputRing.size() - 1);

            if (! partitions->isSilent())
                tiers.push_back (std::move (partitions));
        }

        restLength = juce::jmax (inputSize, headLength);
        for (const auto& tier : tiers)
            restLength = juce::jmax (restLength, tier->reachOfLastInput());
        zeroRun = restLength;
    }

    void reset() noexcept
    {
        std::fill (inputRing.begin(), inputRing.end(), 0.0f);
        std::fill (outputRing.begin(), outputRing.end(), 0.0f);
        now = periodCount = 0;
        zeroRun = restLength;

        for (auto& tier : tiers)
            tier->reset();
    }

    // Zeros for longer than the engine reaches leave every ring, spectrum and pending output zero.
    bool isAtRest() const noexcept { return zeroRun >= restLength; }

    void process (float* samples, int numSamples, bool skipSilence) noexcept
    {
        // At rest, zeros in give zeros out and change no stored value; only the clocks move on.
        // The head gives the pending zero plus zero products for them, never a negative zero.
        const bool resting = skipSilence && isAtRest() && exactzeros::holdsOnlyZeros (samples, numSamples);
        if (resting)
            std::fill (samples, samples + numSamples, 0.0f);

        for (int done = 0; done < numSamples;)
        {
            const auto position = (int) (now & (juce::uint32) (headLength - 1));
            const int length = juce::jmin (headLength - position, numSamples - done);

            if (resting)
                now += (juce::uint32) length;
            else
                processWithinPeriod (samples + done, length);

            done += length;

            if (position + length == headLength)
            {
                ++periodCount;

                for (auto& tier : tiers)
                    tier->advance (periodCount, now, skipSilence ? zeroRun : 0);
            }
        }
    }

private:
    // A stretch that does not cross a head period, so no ring access wraps.
    void processWithinPeriod (float* samples, int numSamples) noexcept
    {
        const auto writeIndex = (size_t) (now & (juce::uint32) (inputSize - 1));
        auto* input = inputRing.data() + (size_t) inputSize + writeIndex;
        std::copy (samples, samples + numSamples, input);
        std::copy (samples, samples + numSamples, inputRing.data() + writeIndex);
        zeroRun = exactzeros::extendZeroRun (zeroRun, samples, numSamples, restLength);

        auto* pending = outputRing.data() + (now & (juce::uint32) (outputRing.size() - 1));
        std::copy (pending, pending + numSamples, samples);
        std::fill (pending, pending + numSamples, 0.0f);

        for (size_t k = 0; k < headTaps.size(); ++k)
        {
            const float tap = headTaps[k];
            const auto* delayed = input - k;

            if (tap == 0.0f)
                continue;

            for (int i = 0; i < numSamples; ++i)
                samples[i] += tap * delayed[i];
        }

        // Work left out on zeros can leave a zero of the other sign in a ring. Adding +0 makes every
        // zero of the output positive, so that the output never depends on it.
        for (int i = 0; i < numSamples; ++i)
            samples[i] += 0.0f;

        now += (juce::uint32) numSamples;
    }

    const std::vector<float> headTaps;
    int inputSize = 0;
    std::vector<float> inputRing, outputRing;
    std::vector<std::unique_ptr<PartitionTier>> tiers;
    juce::uint32 now = 0, periodCount = 0;
    // The exact zeros that the input ends with, counted up to restLength.
    int zeroRun = 0, restLength = 0;
};

//==============================================================================
ReverbConvolution::ReverbConvolution()
    : impulse (1, 1)
{
    // Until an impulse is loaded the signal passes unchanged.
    impulse.setSample (0, 0, 1.0f);
}

ReverbConvolution::~ReverbConvolution() = default;

void ReverbConvolution::prepare (const juce::dsp::ProcessSpec& setup)
{
    const int wantedChannels = juce::jlimit (1, 2, (int) setup.numChannels);

    // Cutting the impulse into partitions is most of the work: only another channel count needs it again.
    if (wantedChannels != numChannels || channels.empty())
    {
        numChannels = wantedChannels;
        rebuildChannels();
        return;
    }

    for (auto& channel : channels)
        channel->reset();
}

void ReverbConvolution::loadImpulseResponse (juce::AudioBuffer<float>&& newImpulse)
{
    impulse = std::move (newImpulse);

    if (impulse.getNumChannels() == 0 || impulse.getNumSamples() == 0)
    {
        impulse.setSize (1, 1);
        impulse.setSample (0, 0, 1.0f);
    }

    // The framework's rule: the louder channel's energy sets one gain for both.
    float maxSumOfSquares = 0.0f;

    for (int c = 0; c < juce::jmin (2, impulse.getNumChannels()); ++c)
    {
        const auto* samples = impulse.getReadPointer (c);
        maxSumOfSquares = juce::jmax (maxSumOfSquares,
                                      std::accumulate (samples, samples + impulse.getNumSamples(), 0.0f,
                                                       [] (float sum, float sample) { return sum + sample * sample; }));
    }

    impulse.applyGain (maxSumOfSquares < 1e-8f ? 1.0f : 0.125f / std::sqrt (maxSumOfSquares));
    rebuildChannels();
}

void ReverbConvolution::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // A decaying tail must not slow down into denormal arithmetic.
    const juce::ScopedNoDenormals noDenormals;

    auto& block = context.getOutputBlock();
    const auto count = juce::jmin (block.getNumChannels(), channels.size());

    for (size_t c = 0; c < count; ++c)
        channels[c]->process (block.getChannelPointer (c), (int) block.getNumSamples(), skipsSilence);
}

bool ReverbConvolution::isAtRest() const noexcept
{
    return std::all_of (channels.begin(), channels.end(), [] (const auto& channel) { return channel->isAtRest(); });
}

void ReverbConvolution::rebuildChannels()
{
    channels.clear();

    for (int c = 0; c < numChannels; ++c)
        channels.push_back (std::make_unique<Channel> (impulse.getReadPointer (juce::jmin (c, impulse.getNumChannels() - 1)),
                                                       impulse.getNumSamples()));
}
