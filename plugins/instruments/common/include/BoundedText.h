#pragma once
// A command text built piece by piece that must stay within a size a tester's
// command buffer allows. A piece that would take the text past the limit is not
// appended and the caller is told, so a command is never sent cut short.

#include <cstddef>
#include <string>
#include <string_view>

namespace kora::instrument {

class BoundedText {
  public:
    // `limit`: the most characters the text may hold.
    explicit BoundedText(std::size_t limit) : m_Limit(limit) {}

    // True when `piece` still fits after what the text holds.
    bool Fits(std::string_view piece) const { return piece.size() <= m_Limit - m_Text.size(); }
    // Appends `piece` and returns true; when it does not fit, leaves the text
    // as it was and returns false.
    bool Append(std::string_view piece) {
        if (!Fits(piece))
            return false;
        m_Text.append(piece);
        return true;
    }
    void Clear() { m_Text.clear(); }

    const std::string& Text() const { return m_Text; }
    std::size_t Size() const { return m_Text.size(); }
    std::size_t Limit() const { return m_Limit; }

  private:
    std::size_t m_Limit;
    std::string m_Text;
};

}  // namespace kora::instrument
