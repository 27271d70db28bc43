// The regex scanner over code points and the folding of literal runs into strings.
#include "regex/tokenizer.h"

#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unicode.h"

namespace {

// Stands for the empty text that a position beyond the end of the expression reads as.
constexpr char32_t kEnd = 0xFFFFFFFFu;

// Token texts and positions use the same decoding as the regex layer (invalid bytes become
// U+FFFD), so positions agree with match positions.
std::u32string DecodeUtf8(const std::string& text) { return utf::ToCodePoints(text); }

using utf::AppendUtf8;

bool IsOneOf(char32_t c, std::u32string_view set) {
    return c != kEnd && set.find(c) != std::u32string_view::npos;
}

// Index (0-based) of c in set; only called after IsOneOf.
int64_t IndexIn(char32_t c, std::u32string_view set) { return static_cast<int64_t>(set.find(c)); }

constexpr std::u32string_view kQuantifierChars = U"*+{?";
constexpr std::u32string_view kCharTypeLetters = U"csSdDwW";  // types 2 to 8
constexpr std::u32string_view kControlLetters = U"nrtvfae";   // types 1 to 7

// Reads a number the way the toolkit's number conversion does: blanks and TABs skipped, an
// optional sign, then decimal digits, "$" and hexadecimal digits or "%" and binary digits, up
// to the first other character; 0 without digits. Values beyond 64 bits saturate.
int64_t ReadNumber(std::u32string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == U' ' || text[i] == U'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == U'-' || text[i] == U'+')) {
        negative = text[i] == U'-';
        ++i;
    }
    uint64_t base = 10;
    if (i < text.size() && text[i] == U'$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == U'%') {
        base = 2;
        ++i;
    }
    const uint64_t limit =
        negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        uint64_t digit;
        if (c >= U'0' && c <= U'9') {
            digit = c - U'0';
        } else if (base == 16 && c >= U'a' && c <= U'f') {
            digit = c - U'a' + 10;
        } else if (base == 16 && c >= U'A' && c <= U'F') {
            digit = c - U'A' + 10;
        } else {
            break;
        }
        if (digit >= base) break;
        if (value > (limit - digit) / base) {
            value = limit;  // saturated; the remaining digits change nothing
        } else {
            value = value * base + digit;
        }
    }
    if (!negative) return static_cast<int64_t>(value);
    return value == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                        : -static_cast<int64_t>(value);
}

// A literal's character, text and length join those of the string that takes it in.
void JoinString(TokenNode& str, const std::string& chr, const std::string& text, int64_t length) {
    str.chars += chr;
    str.text += text;
    str.length += length;
}

class Scanner {
  public:
    Scanner(const std::string& utf8, bool foldLongRuns)
        : cp_(DecodeUtf8(utf8)), n_(static_cast<int64_t>(cp_.size())), fold_(foldLongRuns) {}

    std::unique_ptr<TokenNode> Run() {
        auto root = std::make_unique<TokenNode>(TokenSequence);
        TokenNode* seq = root.get();
        int64_t e = 1;
        while (e <= n_) {
            const char32_t c0 = At(e);
            const char32_t c1 = At(e + 1);
            if (c0 == U'.') {
                Add(seq, TokenCharType, e, 1)->type = CharTypeAny;
                e = CheckQuantifier(seq, e + 1);
            } else if (IsOneOf(c0, kQuantifierChars)) {
                e = ScanQuantifier(seq, e);
            } else if (c0 == U'[') {
                e = ScanClass(seq, e);
            } else if (c0 == U'^') {
                Add(seq, TokenAnchor, e, 1)->type = AnchorLineStart;
                ++e;
            } else if (c0 == U'$') {
                Add(seq, TokenAnchor, e, 1)->type = AnchorLineEnd;
                ++e;
            } else if (c0 == U'\\') {
                e = ScanEscape(seq, e, c1);
            } else if (c0 == U'(') {
                TokenNode* group = Add(seq, TokenGroup, e, 1);
                seq = AddBranch(group, 0, 0);
                ++e;
            } else if (c0 == U')' || c0 == U'|') {
                // Both close or split a group; at the top level they end the scan.
                TokenNode* group = EnclosingGroup(seq);
                if (!group) {
                    Add(seq, TokenError, e, 1);
                    break;
                }
                seq = c0 == U')' ? group->parent : AddBranch(group, e, 1);
                ++e;
            } else {
                e = ScanLiteral(seq, e, 1, CharText(e));
            }
        }
        return root;
    }

  private:
    char32_t At(int64_t pos) const { return pos >= 1 && pos <= n_ ? cp_[pos - 1] : kEnd; }

    std::string CharText(int64_t pos) const {
        std::string out;
        if (const char32_t c = At(pos); c != kEnd) AppendUtf8(out, c);
        return out;
    }

    // The characters from pos over len, cut at the end of the expression.
    std::string Slice(int64_t pos, int64_t len) const {
        std::string out;
        for (int64_t p = pos; p < pos + len && p <= n_; ++p) AppendUtf8(out, cp_[p - 1]);
        return out;
    }

    std::u32string_view SliceView(int64_t pos, int64_t len) const {
        if (pos > n_ || len <= 0) return {};
        if (pos + len - 1 > n_) len = n_ - pos + 1;
        return std::u32string_view(cp_).substr(pos - 1, len);
    }

    TokenNode* Add(TokenNode* seq, uint8_t kind, int64_t pos, int64_t len) {
        auto node = std::make_unique<TokenNode>(kind);
        node->parent = seq;
        node->position = pos;
        node->length = len;
        node->text = Slice(pos, len);
        seq->children.push_back(std::move(node));
        return seq->children.back().get();
    }

    static TokenNode* AddBranch(TokenNode* group, int64_t pos, int64_t len) {
        auto branch = std::make_unique<TokenNode>(TokenSequence);
        branch->parent = group;
        branch->position = pos;
        branch->length = len;
        if (len > 0) branch->text.assign(1, '|');
        group->branches.push_back(std::move(branch));
        return group->branches.back().get();
    }

    // The Group whose branch seq is, or null at the top level.
    static TokenNode* EnclosingGroup(TokenNode* seq) {
        TokenNode* group = seq->parent;
        return group && group->kind == TokenGroup && group->parent ? group : nullptr;
    }

    // After a matching token: without a quantifier character at next, the exactly-once
    // quantifier follows the token. Returns next, where scanning goes on.
    int64_t CheckQuantifier(TokenNode* seq, int64_t next) const {
        if (!IsOneOf(At(next), kQuantifierChars)) {
            auto once = std::make_unique<TokenNode>(TokenQuantifier);
            once->parent = seq;
            once->min = 1;
            once->max = 1;
            seq->children.push_back(std::move(once));
        }
        return next;
    }

    // A literal and the quantifier check after it. While the tree for the explanation is built,
    // a run of (literal, exactly-once quantifier) pairs longer than a string lists is folded
    // into its string as it is read, so that its later pairs are never made: the same string
    // the merge would make, with only its first pairs as children.
    int64_t ScanLiteral(TokenNode* seq, int64_t pos, int64_t len, std::string chr) {
        const int64_t next = pos + len;
        const bool once = !IsOneOf(At(next), kQuantifierChars);
        if (once && fold_ && !seq->children.empty() && seq->children.back()->cut) {
            TokenNode& str = *seq->children.back();
            JoinString(str, chr, Slice(pos, len), len);
            return next;
        }
        Add(seq, TokenLiteral, pos, len)->chr = std::move(chr);
        CheckQuantifier(seq, next);
        if (once && fold_) NotePair(seq);
        return next;
    }

    // After a pair (a literal and its exactly-once quantifier, also a written one) ends the
    // sequence's list: a string cut short takes it in, else the pairs that end the list are
    // counted, and past the listed number they become a string.
    void NotePair(TokenNode* seq) {
        auto& kids = seq->children;
        const size_t size = kids.size();
        if (size >= 3 && kids[size - 3]->cut) {
            TokenNode& str = *kids[size - 3];
            const TokenNode& literal = *kids[size - 2];
            JoinString(str, literal.chr, literal.text, literal.length);
            kids.resize(size - 2);
            return;
        }
        runPairs_ = runSeq_ == seq && runEnd_ + 2 == size ? runPairs_ + 1 : 1;
        runSeq_ = seq;
        runEnd_ = size;
        if (runPairs_ <= kStringListedLiterals) return;
        const size_t first = size - 2 * runPairs_;
        auto str = std::make_unique<TokenNode>(TokenString);
        str->parent = seq;
        str->position = kids[first]->position;
        str->cut = 1;
        str->children.reserve(2 * kStringListedLiterals);
        for (size_t k = first; k < size; ++k) {
            TokenNode& node = *kids[k];
            if (node.kind == TokenLiteral) {
                JoinString(*str, node.chr, node.text, node.length);
            }
            if (k < first + 2 * kStringListedLiterals) {
                node.parent = str.get();
                str->children.push_back(std::move(kids[k]));
            }
        }
        kids.resize(first);
        kids.push_back(std::move(str));
        runSeq_ = nullptr;
    }

    int64_t ScanQuantifier(TokenNode* seq, int64_t e) {
        const char32_t c0 = At(e);
        int64_t min = 0, max = -1, len = 1;
        bool lazy = false;
        if (c0 == U'{') {
            int64_t close = e + 1;
            while (close <= n_ && At(close) != U'}') ++close;
            const std::u32string_view inner = SliceView(e + 1, close - e - 1);
            ReadBounds(inner, min, max);
            if (close <= n_) {
                len = close - e + 1;
                lazy = At(close + 1) == U'?';
            } else {
                len = n_ - e + 1;
            }
        } else {
            min = c0 == U'+' ? 1 : 0;
            max = c0 == U'?' ? 1 : -1;
            lazy = At(e + 1) == U'?';
        }
        if (lazy) ++len;
        TokenNode* q = Add(seq, TokenQuantifier, e, len);
        q->min = min;
        q->max = max;
        q->lazy = lazy ? 1 : 0;
        const auto& kids = seq->children;
        if (fold_ && IsExactlyOnce(*q) && kids.size() >= 2 &&
            kids[kids.size() - 2]->kind == TokenLiteral)
            NotePair(seq);
        return e + len;
    }

    static void ReadBounds(std::u32string_view inner, int64_t& min, int64_t& max) {
        const size_t comma = inner.find(U',');
        if (comma == std::u32string_view::npos) {
            min = max = ReadNumber(inner);
            return;
        }
        min = ReadNumber(inner.substr(0, comma));
        if (inner.back() == U',') {
            max = -1;
            return;
        }
        const std::u32string_view rest = inner.substr(comma + 1);
        max = ReadNumber(rest.substr(0, rest.find(U',')));
    }

    int64_t ScanEscape(TokenNode* seq, int64_t e, char32_t c1) {
        // Escaped metacharacters and every escape not named below are literals alike.
        if (IsOneOf(c1, kCharTypeLetters)) {
            Add(seq, TokenCharType, e, 2)->type = IndexIn(c1, kCharTypeLetters) + 2;
            return CheckQuantifier(seq, e + 2);
        }
        if (IsOneOf(c1, kControlLetters)) {
            Add(seq, TokenControlEscape, e, 2)->type = IndexIn(c1, kControlLetters) + 1;
            return CheckQuantifier(seq, e + 2);
        }
        if (c1 == U'x') {
            Add(seq, TokenHex, e, 4)->digits = CharText(e + 2) + CharText(e + 3);
            return CheckQuantifier(seq, e + 4);
        }
        if (c1 == U'O') {
            Add(seq, TokenOctal, e, 5)->digits =
                CharText(e + 2) + CharText(e + 3) + CharText(e + 4);
            return CheckQuantifier(seq, e + 5);
        }
        return ScanLiteral(seq, e, 2, CharText(e + 1));
    }

    int64_t ScanClass(TokenNode* seq, int64_t e) {
        std::vector<ClassItem> items;
        bool negated = false;
        int64_t j = e + 1;
        if (At(j) == U'^') {
            negated = true;
            ++j;
        }
        int64_t end = 0;  // position of the closing "]"
        while (j <= n_) {
            const char32_t c0 = At(j);
            const char32_t c1 = At(j + 1);
            ClassItem item;
            if (c0 == U'\\') {
                if (IsOneOf(c1, kCharTypeLetters)) {
                    item.kind = ClassItemClassEscape;
                    item.classType = IndexIn(c1, kCharTypeLetters) + 2;
                    j += 2;
                } else if (IsOneOf(c1, kControlLetters)) {
                    item.kind = ClassItemControlEscape;
                    item.escape = IndexIn(c1, kControlLetters) + 1;
                    j += 2;
                } else if (c1 == U'x') {
                    item.kind = ClassItemHex;
                    item.hex = CharText(j + 2) + CharText(j + 3);
                    j += 4;
                } else if (c1 == U'O') {
                    item.kind = ClassItemOctal;
                    item.octal = CharText(j + 2) + CharText(j + 3) + CharText(j + 4);
                    j += 5;
                } else {
                    item.kind = ClassItemChar;
                    item.chr = CharText(j + 1);
                    j += 2;
                }
            } else if (c1 == U'-') {
                // Before the test for "]": "[a-]" goes on past its "]".
                item.kind = ClassItemRange;
                item.from = CharText(j);
                item.to = CharText(j + 2);
                j += 3;
            } else if (c0 == U']') {
                end = j;
                break;
            } else {
                item.kind = ClassItemChar;
                item.chr = CharText(j);
                j += 1;
            }
            items.push_back(std::move(item));
        }
        // An unclosed class reaches one position past the end of the expression.
        const int64_t len = (end ? end : n_ + 1) - e + 1;
        TokenNode* cls = Add(seq, TokenClass, e, len);
        cls->negated = negated ? 1 : 0;
        cls->items = std::move(items);
        return CheckQuantifier(seq, e + len);
    }

    std::u32string cp_;
    int64_t n_;
    bool fold_;
    // The run of pairs that ends runSeq_'s list at runEnd_ children, and its number of pairs.
    const TokenNode* runSeq_ = nullptr;
    size_t runEnd_ = 0;
    size_t runPairs_ = 0;
};

// Replaces every run of two or more (Literal, exactly-once Quantifier) pairs of one
// Sequence's children by a String that holds the pairs. A quantifier counts only as the
// partner of the Literal right before it.
void MergeRunsIn(TokenNode& seq) {
    auto& kids = seq.children;
    std::vector<std::unique_ptr<TokenNode>> out;
    out.reserve(kids.size());
    size_t i = 0;
    while (i < kids.size()) {
        size_t j = i;
        while (j + 1 < kids.size() && kids[j]->kind == TokenLiteral && IsExactlyOnce(*kids[j + 1]))
            j += 2;
        if (j - i < 4) {
            out.push_back(std::move(kids[i]));
            ++i;
            continue;
        }
        auto str = std::make_unique<TokenNode>(TokenString);
        str->parent = &seq;
        str->position = kids[i]->position;
        str->children.reserve(j - i);
        for (size_t k = i; k < j; ++k) {
            TokenNode& node = *kids[k];
            if (node.kind == TokenLiteral) {
                JoinString(*str, node.chr, node.text, node.length);
            }
            node.parent = str.get();
            str->children.push_back(std::move(kids[k]));
        }
        out.push_back(std::move(str));
        i = j;
    }
    kids = std::move(out);
}

}  // namespace

std::unique_ptr<TokenNode> ScanRegexTokens(const std::string& utf8Expression) {
    return Scanner(utf8Expression, false).Run();
}

void MergeLiteralRuns(TokenNode& node) {
    // A work list instead of recursion: groups may nest as deep as the expression is long.
    std::vector<TokenNode*> pending{&node};
    while (!pending.empty()) {
        TokenNode* current = pending.back();
        pending.pop_back();
        if (current->kind == TokenGroup) {
            for (auto& branch : current->branches) pending.push_back(branch.get());
        } else if (current->kind == TokenSequence) {
            MergeRunsIn(*current);
            for (auto& child : current->children) {
                if (child->kind == TokenSequence || child->kind == TokenGroup)
                    pending.push_back(child.get());
            }
        }
    }
}

std::unique_ptr<TokenNode> BuildTokenTree(const std::string& utf8Expression) {
    std::unique_ptr<TokenNode> root = Scanner(utf8Expression, true).Run();
    MergeLiteralRuns(*root);
    return root;
}

int64_t CountCodePoints(const std::string& utf8) {
    return static_cast<int64_t>(utf::CodePointCount(utf8));
}
