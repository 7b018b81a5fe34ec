// A histogram of a stream of values that ranges itself: the first values set its bins, and a value
// outside them doubles the bin width (pairs of bins become one) until it fits, so every count is
// kept exactly however far the range grows. Bin widths are powers of two and the edges multiples of
// the first width, so that re-binning moves no value across an edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qx2150fp_histogram
{
public:
    // binCount is rounded up to an even number, at least 2.
    explicit qx2150fp_histogram(int binCount = 1000);

    void clear();
    // Adds values[0 .. n-1] and returns the sum of those it added, for a caller that also wants
    // their mean without a second pass. Values that are not finite are counted in ignored() only.
    // Allocates nothing.
    double add(const double *values, size_t n);

    int binCount() const { return m_binCount; }
    // Before the first value: lowerEdge() 0 and binWidth() 0.
    double lowerEdge() const { return m_lower; }
    double binWidth() const { return m_width; }
    double binLower(int bin) const { return m_lower + bin * m_width; }
    uint64_t binValue(int bin) const;
    std::vector<uint64_t> counts() const;
    // The first and last bins holding a count; -1 for both while empty.
    int firstOccupied() const;
    int lastOccupied() const;

    uint64_t total() const { return m_total; }
    uint64_t ignored() const { return m_ignored; }
    uint64_t largestBin() const;

private:
    // Counts are kept in four interleaved lanes, so that runs of equal bins (a steady signal) do
    // not wait on the previous increment of the same counter; a bin's count is the lanes' sum.
    static constexpr int lanes = 4;

    void startRange(const double *values, size_t n);
    // Doubles the bin width, extending the range downwards or upwards, until value lies inside;
    // false when the range cannot grow that far.
    bool growToInclude(double value);
    void addOne(double value, int lane);
    uint64_t *lane(int k) { return m_counts.data() + size_t(k) * size_t(m_binCount); }

    int m_binCount;
    std::vector<uint64_t> m_counts; // lanes x m_binCount
    double m_lower = 0;
    double m_width = 0;
    double m_inverseWidth = 0;
    uint64_t m_total = 0;
    uint64_t m_ignored = 0;
};
