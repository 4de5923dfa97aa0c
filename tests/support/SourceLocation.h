#pragma once
// Where a test helper was called from, for the failure it reports: the file and line that
// std::source_location gives, made from __builtin_FILE and __builtin_LINE, which GCC and clang
// both evaluate at the caller when they sit in a default argument. (clang 14 with Debian 12's
// standard library has no std::source_location.)

#include <cstdint>

class SourceLocation
{
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        SourceLocation where;
        where.file_ = file;
        where.line_ = line;
        return where;
    }

    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};
