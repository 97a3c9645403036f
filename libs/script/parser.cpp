/*
 * Turns script source into an Ast by recursive descent over a flat token list. Control enters at
 * parse_script(), which tokenizes everything first; script() then loops over functions and
 * statements, and operators are handled by precedence climbing in expression(), which goes down
 * through unary(), primary() and postfix(). The methods share a cursor into the current token
 * list, plus state for nesting depth, open loops and names in scope, which scoped helpers or
 * explicit save and restore code put back. The first error ends the parse, and lexer errors travel
 * as tokens that are reported when the parser reaches them.
 */
#include "script/parser.h"

#include <unordered_map>

#include "script/lexer.h"

namespace qm::script {

namespace {

// Nesting beyond this is refused even with the limits off, so that nothing overflows the stack.
constexpr std::size_t kHardDepth = 200;

// Words without a meaning in this grammar that are refused as names. Property and method names
// after `.` and map keys take any identifier token without this check, so `x.default` and `#{new:
// 1}` parse.
constexpr std::array kReserved = {"var",       "static", "shared", "goto", "match",  "case",    "public",
                                  "protected", "new",    "use",    "with", "module", "package", "super",
                                  "spawn",     "thread", "go",     "sync", "async",  "await",   "yield",
                                  "default",   "void",   "null",   "nil"};

// The lexer keeps 9223372036854775808 for a minus sign to make it the smallest integer; nothing else can take it.
bool is_smallest_int_magnitude(const Token& token) { return token.kind == Tok::Int && !token.text.empty(); }

// Words the grammar gives a meaning to. A new keyword has to be added here as well as where it is
// parsed, or identifier() would accept it as the name of a variable, parameter or function.
bool is_keyword(std::string_view word) {
  // Built once on first use; the views point at string literals, so they stay valid for the whole
  // run.
  static const std::set<std::string_view> words = {"true",     "false",  "let",    "const",  "if",    "else", "switch",
                                                   "do",       "while",  "until",  "loop",   "for",   "in",   "break",
                                                   "continue", "return", "throw",  "try",    "catch", "fn",   "private",
                                                   "this",     "global", "import", "export", "as"};
  return words.contains(word);
}

// One parser handles one script. It is neither copied nor moved after construction: `tokens_`
// points at its own member `owned_`, and a copy would go on reading the first object's tokens.
class Parser {
 public:
  // `limits` is kept by reference and must outlive the parser. The token list must not be empty
  // and must end in a Tok::End token, since peek() and at_end() rely on both.
  Parser(std::vector<Token> tokens, const ParseLimits& limits)
      : owned_(std::move(tokens)), tokens_(&owned_), limits_(limits) {}

  // Parses the top level, the one place where `fn` is accepted. A function needs no `;` after it,
  // and the last statement of the script may leave its `;` out.
  Result<Ast, ScriptError> script() {
    auto module = std::make_shared<Module>();
    module_ = module.get();
    while (!at_end()) {
      if (peek_word("fn") || (peek_word("private") && peek_word("fn", 1))) {
        QM_TRY(function());
        continue;
      }
      auto statement = QM_TRY(this->statement());
      // The script's own constants, outside any block, are what functions read through `global::`.
      if (statement->kind == NodeKind::Let) statement->top_level = true;
      // Asked before the move below, which leaves `statement` null. The other statement loops keep
      // the same order.
      const bool needs_end = needs_semicolon(*statement);
      module->statements.push_back(std::move(statement));
      if (eat(";")) continue;
      if (at_end()) break;
      if (needs_end) return fail_here("Expecting ';' to terminate this statement");
    }
    // The key is name and parameter count without the type a method belongs to, so `fn int.show()`
    // and `fn string.show()` land in the same list. The pointers are not owning; `functions` keeps
    // the definitions alive.
    for (const auto& fn : module->functions)
      module->by_name[Module::key(fn->name, fn->params.size())].push_back(fn.get());
    return Ast(std::move(module));
  }

 private:
  // Tokens are not changed after construction, which is why methods may hold a `const Token&`
  // across `++at_` and across nested parsing.
  std::vector<Token> owned_;
  const std::vector<Token>* tokens_;  // the script's, or an interpolation's while its blocks are parsed
  std::size_t at_ = 0;
  const ParseLimits& limits_;
  // Not owning; the shared pointer in script() keeps the module alive while the parse runs.
  Module* module_ = nullptr;
  // Open expressions, blocks and prefix operators, counted by Deeper and tested by check_depth().
  // It is not reset on entering a closure, so a closure's body starts from the depth of the code
  // around it.
  std::size_t depth_ = 0;
  // True inside closures as well as functions; it selects which depth limit applies.
  bool in_function_ = false;
  // Loop bodies open within the current function or closure. Zero means that `break` and
  // `continue` have nothing to act on and are refused.
  int loops_ = 0;
  // The variables and constants declared where the parser is, newest last, for refusing a write to a constant.
  struct Declared {
    Name name = 0;
    bool constant = false;
  };
  std::vector<Declared> names_;
  // Forgets the names declared after it was made, as the end of a block does.
  struct NamesMark {
    std::vector<Declared>& names;
    std::size_t size;
    explicit NamesMark(std::vector<Declared>& n) : names(n), size(n.size()) {}
    ~NamesMark() { names.resize(size); }
  };
  // Searches from the newest declaration, so shadowing works: after `const a = 1; let a = 2;` the
  // name is writable again. A name that was not declared counts as not constant and is let
  // through.
  bool is_constant(Name name) const {
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
      if (it->name == name) return it->constant;
    }
    return false;
  }

  // Looking past the end gives the last token again, so lookahead needs no bounds check by its
  // callers. With an empty list `size() - 1` would wrap around, hence the requirement of at least
  // one token.
  const Token& peek(std::size_t ahead = 0) const { return (*tokens_)[std::min(at_ + ahead, tokens_->size() - 1)]; }
  bool at_end() const { return peek().kind == Tok::End; }
  bool peek_symbol(std::string_view s, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Symbol && peek(ahead).text == s;
  }
  bool peek_word(std::string_view w, std::size_t ahead = 0) const {
    return peek(ahead).kind == Tok::Identifier && peek(ahead).text == w;
  }
  bool eat(std::string_view symbol) {
    if (!peek_symbol(symbol)) return false;
    ++at_;
    return true;
  }
  bool eat_word(std::string_view word) {
    if (!peek_word(word)) return false;
    ++at_;
    return true;
  }
  std::unexpected<ScriptError> fail_at(Position at, std::string message) const {
    return std::unexpected(ScriptError{.kind = ErrorKind::Syntax, .message = std::move(message), .position = at});
  }
  // Reports an error at the current token. A lexer error found there wins over the caller's
  // message, because it is the real cause, and running out of tokens becomes "Script is
  // incomplete" whatever the caller expected.
  std::unexpected<ScriptError> fail_here(std::string message) const {
    const Token& token = peek();
    if (token.kind == Tok::Error) return fail_at(token.position, token.text);
    if (token.kind == Tok::End) return fail_at(token.position, "Script is incomplete");
    return fail_at(token.position, std::move(message));
  }
  Result<void, ScriptError> expect(std::string_view symbol, std::string_view what) {
    if (eat(symbol)) return {};
    return fail_here(fmt::format("Expecting '{}' {}", symbol, what));
  }
  // Reads a name that is being declared, or the one after `global::`, and moves past it. The
  // cursor stays on the token on failure, so that the error points at the word itself.
  Result<Name, ScriptError> identifier(std::string_view what) {
    const Token& token = peek();
    if (token.kind != Tok::Identifier) return fail_here(fmt::format("Expecting a name {}", what));
    if (is_keyword(token.text)) return fail_here(fmt::format("'{}' is a keyword", token.text));
    if (token.text == "_") return fail_here("Invalid identifier: _");
    QM_TRY(check_reserved(token));
    ++at_;
    return intern(token.text);
  }
  // Refuses words disabled through the limits as well as the reserved ones. It runs for declared
  // names and, in word(), for words that no earlier branch there has taken.
  Result<void, ScriptError> check_reserved(const Token& token) const {
    if (limits_.disabled.contains(token.text)) {
      return fail_at(token.position, fmt::format("Unknown operator: '{}'", token.text));
    }
    for (const std::string_view word : kReserved) {
      if (token.text == word) return fail_at(token.position, fmt::format("'{}' is a reserved keyword", word));
    }
    return {};
  }

  static std::unique_ptr<Node> node(NodeKind kind, Position at) { return std::make_unique<Node>(kind, at); }

  // Counts one level for as long as it lives. The destructor gives the level back on early returns
  // too, so an error or a finished operand cannot leave the count too high.
  struct Deeper {
    std::size_t& depth;
    explicit Deeper(std::size_t& d) : depth(d) { ++depth; }
    ~Deeper() { --depth; }
  };
  // Call it after making a Deeper, so that the level being entered is counted. A limit of 0 turns
  // the configured check off but not kHardDepth. With a limit of 3, `((1))` at the top level
  // passes, as its three nested expression() calls reach depth 3, and `(((1)))` fails at 4.
  Result<void, ScriptError> check_depth() const {
    const std::size_t limit = in_function_ ? limits_.max_function_expr_depth : limits_.max_expr_depth;
    if ((limit != 0 && depth_ > limit) || depth_ > kHardDepth) {
      return fail_at(peek().position, "Expression exceeds maximum complexity");
    }
    return {};
  }

  // Tells whether a statement must be separated from the next one. Those that end in a block's `}`
  // need nothing; `do` ends in its condition, which is an expression, so it does.
  static bool needs_semicolon(const Node& n) {
    switch (n.kind) {
      case NodeKind::Block:
      case NodeKind::If:
      case NodeKind::Switch:
      case NodeKind::While:
      case NodeKind::Loop:
      case NodeKind::For:
      case NodeKind::TryCatch:
      case NodeKind::Nothing: return false;
      case NodeKind::DoWhile: return true;
      default: return true;
    }
  }

  // Parses `fn` or `private fn` with its parameters and body, and adds it to the module once the
  // body is complete. A trailing comma after the last parameter is accepted.
  Result<void, ScriptError> function() {
    const Position at = peek().position;
    const bool is_private = eat_word("private");
    eat_word("fn");
    if (in_function_) return fail_at(at, "Functions can only be defined at global level");
    auto def = std::make_shared<FnDef>();
    def->is_private = is_private;
    def->position = at;
    def->module = module_;
    // fn int.name(), fn "Type".name()
    if ((peek().kind == Tok::Identifier || peek().kind == Tok::String) && peek_symbol(".", 1)) {
      std::string type = peek().text;
      // The aliases are resolved before the duplicate check below, so `fn int.f()` and `fn
      // i64.f()` count as the same function.
      if (type == "int") type = "i64";
      if (type == "float") type = "f64";
      def->this_type = type;
      at_ += 2;
    }
    def->name = QM_TRY(identifier("for the function"));
    QM_TRY(expect("(", "after the function name"));
    if (!eat(")")) {
      for (;;) {
        const Name param = QM_TRY(identifier("for the parameter"));
        for (const Name existing : def->params) {
          if (existing == param) return fail_here(fmt::format("Duplicated parameter: {}", name_text(param)));
        }
        def->params.push_back(param);
        if (eat(")")) break;
        QM_TRY(expect(",", "between parameters"));
        if (eat(")")) break;
      }
    }
    // Functions may share a name if they differ in parameter count or in type: `f(a)` and `f(a,
    // b)` can both exist, a second `f(x)` cannot.
    for (const auto& fn : module_->functions) {
      if (fn->name == def->name && fn->params.size() == def->params.size() && fn->this_type == def->this_type) {
        return fail_at(at, fmt::format("Function '{}' with {} parameters is already defined", name_text(def->name),
                                       def->params.size()));
      }
    }
    // The current function is not in the list yet, so with a maximum of 2 the third definition
    // finds a size of 2 and is refused.
    if (limits_.max_functions != 0 && module_->functions.size() >= limits_.max_functions) {
      return fail_at(at, "Too many functions");
    }
    if (!peek_symbol("{")) return fail_here("Expecting '{' to start the function body");
    in_function_ = true;
    const int loops = loops_;
    loops_ = 0;
    // A function sees its parameters and nothing of the script around it.
    std::vector<Declared> outer_names;
    // The swap leaves `names_` empty for the body. Without it a function's assignment to a name of
    // its own could be refused because the script has a constant called the same.
    outer_names.swap(names_);
    for (const Name param : def->params) names_.push_back({param, false});
    // The result is kept unopened until the state has been restored; QM_TRY on this line would
    // return early on an error and skip the restoring lines.
    auto body = block();
    names_.swap(outer_names);
    in_function_ = false;
    loops_ = loops;
    def->body = QM_TRY(std::move(body));
    module_->functions.push_back(std::move(def));
    return {};
  }

  // Parses `{ ... }` as a scope. Names declared inside are forgotten when `names` goes out of
  // scope, and the block itself takes one level of depth.
  Result<std::unique_ptr<Node>, ScriptError> block() {
    const Position at = peek().position;
    QM_TRY(expect("{", "to start a block"));
    Deeper deeper(depth_);
    QM_TRY(check_depth());
    auto result = node(NodeKind::Block, at);
    const NamesMark names(names_);
    QM_TRY(statements(*result, true));
    return result;
  }

  // The statements of a block up to its `}`, or, not `braced`, all the tokens of an interpolation's `${...}`.
  Result<void, ScriptError> statements(Node& into, bool braced) {
    for (;;) {
      if (braced ? eat("}") : at_end()) return {};
      if (at_end()) return fail_here("Expecting '}' to end the block");
      if (peek_word("fn") || (peek_word("private") && peek_word("fn", 1))) {
        return fail_here("Functions can only be defined at global level");
      }
      auto statement = QM_TRY(this->statement());
      const bool needs_end = needs_semicolon(*statement);
      if (statement->kind == NodeKind::Let) into.constant = true;  // the block has variables of its own
      into.children.push_back(std::move(statement));
      if (eat(";")) continue;
      // The last statement may omit its `;`. The loop then goes round once more and the test at
      // its top consumes the `}` or sees the end.
      if (braced ? peek_symbol("}") : at_end()) continue;
      if (needs_end) {
        return fail_here(braced ? "Expecting ';' to terminate this statement"
                                : "Expecting '}' to end the interpolation");
      }
    }
  }

  // One `${...}` of an interpolated string, parsed from the tokens that the lexer kept for it.
  Result<void, ScriptError> interpolation(const std::vector<Token>& tokens, Node& into) {
    // Only the pointer and cursor are switched, so depth, loop count and visible names carry over:
    // an interpolation sees the variables around it and counts towards the same depth limit. Its
    // token list needs its own Tok::End, because that is what stops statements().
    const std::vector<Token>* outer = tokens_;
    const std::size_t outer_at = at_;
    tokens_ = &tokens;
    at_ = 0;
    const NamesMark names(names_);
    auto parsed = statements(into, false);
    tokens_ = outer;
    at_ = outer_at;
    return parsed;
  }

  // `if`, `switch`, a loop or `try` where a statement starts: the statement ends with its last block.
  bool at_block_statement() const {
    if (peek().kind != Tok::Identifier) return false;
    const std::string& w = peek().text;
    return w == "if" || w == "switch" || w == "while" || w == "loop" || w == "do" || w == "for" || w == "try";
  }

  // Parses one statement without its terminator; consuming `;` or `,` is left to the caller, which
  // knows what may follow.
  Result<std::unique_ptr<Node>, ScriptError> statement() {
    const Position at = peek().position;
    // The `;` is not consumed here. The caller's eat(";") takes it, so an empty statement and a
    // normal one end the same way.
    if (peek_symbol(";")) return node(NodeKind::Nothing, at);
    // A statement that ends in a block ends there, so that `if c { 1 } -1` is two statements and `{ 1 }` followed
    // by `[2]` is no index.
    if (peek_symbol("{")) return block();
    if (at_block_statement()) return word();
    if (peek_word("let") || peek_word("const")) {
      auto result = node(NodeKind::Let, at);
      result->constant = peek_word("const");
      ++at_;
      result->name = QM_TRY(identifier("for the variable"));
      if (eat("=")) {
        result->children.push_back(QM_TRY(expression()));
      } else if (result->constant) {
        return fail_here("Expecting '=' after the constant's name");
      }
      // Registered after the initializer has been parsed, so within the initializer the name still
      // means an outer declaration, if there is one.
      names_.push_back({result->name, result->constant});
      return result;
    }
    // `++at_` serves as the step past the word and, being non-zero, as a true condition. Whichever
    // word matched is therefore the token at `at_ - 1`.
    if (eat_word("return") || (peek_word("throw") && ++at_) || (peek_word("break") && ++at_)) {
      const std::string& word = (*tokens_)[at_ - 1].text;
      auto result = node(word == "return" ? NodeKind::Return : word == "throw" ? NodeKind::Throw : NodeKind::Break, at);
      if (result->kind == NodeKind::Break && loops_ == 0) return fail_at(at, "'break' not inside a loop");
      // The value is optional for all three, `break` included; without one the node has no
      // children.
      if (!ends_statement()) result->children.push_back(QM_TRY(expression()));
      return result;
    }
    if (eat_word("continue")) {
      if (loops_ == 0) return fail_at(at, "'continue' not inside a loop");
      return node(NodeKind::Continue, at);
    }
    if (eat_word("import")) {
      auto result = node(NodeKind::Import, at);
      result->children.push_back(QM_TRY(expression()));
      if (eat_word("as")) result->name = QM_TRY(identifier("for the module"));
      return result;
    }
    if (peek_word("export")) return fail_here("'export' is not supported here");
    auto target = QM_TRY(expression());
    // Assignment is recognised here and not in expression(), so it is a statement and has no place
    // in the operator table. `a = b = 1` reads `b` as the value and then fails at the second `=`.
    static constexpr std::array<std::pair<std::string_view, Op>, 12> assignments{{{"=", Op::None},
                                                                                  {"+=", Op::Add},
                                                                                  {"-=", Op::Subtract},
                                                                                  {"*=", Op::Multiply},
                                                                                  {"/=", Op::Divide},
                                                                                  {"%=", Op::Modulo},
                                                                                  {"**=", Op::Power},
                                                                                  {"<<=", Op::ShiftLeft},
                                                                                  {">>=", Op::ShiftRight},
                                                                                  {"&=", Op::BitAnd},
                                                                                  {"|=", Op::BitOr},
                                                                                  {"^=", Op::BitXor}}};
    for (const auto& [symbol, op] : assignments) {
      if (!peek_symbol(symbol)) continue;
      const Position assign_at = peek().position;
      ++at_;
      if (!assignable(*target)) return fail_at(assign_at, "Cannot assign to this expression");
      // Just a bare name is compared with the declared constants; a target such as `c[0]` or `c.x`
      // is an Index or Property node and does not enter this test.
      if (target->kind == NodeKind::Variable && is_constant(target->name)) {
        return fail_at(assign_at, "Cannot modify constant " + name_text(target->name));
      }
      // Children are the target, then the value. For a plain `=` the operator stays Op::None; for
      // `a += 2` it is Op::Add.
      auto result = node(NodeKind::Assign, assign_at);
      result->op = op;
      result->children.push_back(std::move(target));
      result->children.push_back(QM_TRY(expression()));
      return result;
    }
    return target;
  }

  // Where a `return`, `throw` or `break` without a value ends; `,` ends one that is a switch case's body.
  bool ends_statement() const { return peek_symbol(";") || peek_symbol("}") || peek_symbol(",") || at_end(); }

  // Follows child 0 of indexes and properties down to the root of the chain. `a.b[0]` ends at the
  // variable `a` and is accepted; `f().x` ends at a call and is refused.
  static bool assignable(const Node& n) {
    switch (n.kind) {
      case NodeKind::Variable:
      case NodeKind::This: return true;
      case NodeKind::Index:
      case NodeKind::Property: return assignable(*n.child(0));  // through `?.` or `?[`, no write when it meets ()
      default: return false;
    }
  }

  // Binary operators by binding strength; higher binds tighter.
  static int precedence(const Token& t, Op& op) {
    if (t.kind == Tok::Identifier && t.text == "in") {
      op = Op::In;
      return 110;
    }
    if (t.kind != Tok::Symbol) return 0;
    static const std::unordered_map<std::string_view, std::pair<Op, int>> table = {
        {"??", {Op::None, 25}},       {"||", {Op::None, 30}},
        {"|", {Op::BitOr, 30}},       {"^", {Op::BitXor, 30}},
        {"&&", {Op::None, 60}},       {"&", {Op::BitAnd, 60}},
        {"==", {Op::Equal, 90}},      {"!=", {Op::NotEqual, 90}},
        {"<", {Op::Less, 130}},       {"<=", {Op::LessEqual, 130}},
        {">", {Op::Greater, 130}},    {">=", {Op::GreaterEqual, 130}},
        {"..", {Op::Range, 140}},     {"..=", {Op::RangeInclusive, 140}},
        {"+", {Op::Add, 150}},        {"-", {Op::Subtract, 150}},
        {"*", {Op::Multiply, 180}},   {"/", {Op::Divide, 180}},
        {"%", {Op::Modulo, 180}},     {"**", {Op::Power, 190}},
        {"<<", {Op::ShiftLeft, 210}}, {">>", {Op::ShiftRight, 210}}};
    const auto found = table.find(t.text);
    if (found == table.end()) return 0;
    op = found->second.first;
    return found->second.second;
  }

  // Precedence climbing: takes an operand, then absorbs operators at least as strong as
  // `min_precedence`. In `1 + 2 * 3` the right side of `+` is parsed with minimum 151; `*` has 180
  // and is taken into it, giving `1 + (2 * 3)`.
  Result<std::unique_ptr<Node>, ScriptError> expression(int min_precedence = 1) {
    Deeper deeper(depth_);
    QM_TRY(check_depth());
    auto left = QM_TRY(unary());
    for (;;) {
      // a !in b
      bool negated_in = false;
      Op op = Op::None;
      int strength = 0;
      // `!in` arrives as two tokens, so it is matched before the table lookup and skipped as two.
      // Its strength has to equal that of `in`.
      if (peek_symbol("!") && peek_word("in", 1)) {
        negated_in = true;
        op = Op::NotIn;
        strength = 110;
      } else {
        strength = precedence(peek(), op);
      }
      if (strength == 0 || strength < min_precedence) return left;
      const Token& token = peek();
      const Position at = token.position;
      const std::string symbol = token.text;
      at_ += negated_in ? 2 : 1;
      const bool right_associative = symbol == "**";
      // The added 1 makes operators group to the left: in `10 - 3 - 2` the right side needs 151,
      // the second `-` has 150, so the result is `(10 - 3) - 2`. For `**` the minimum stays 190,
      // and `2 ** 3 ** 2` becomes `2 ** (3 ** 2)`.
      auto right = QM_TRY(expression(right_associative ? strength : strength + 1));
      NodeKind kind = NodeKind::Binary;
      if (symbol == "&&") kind = NodeKind::And;
      if (symbol == "||") kind = NodeKind::Or;
      if (symbol == "??") kind = NodeKind::Coalesce;
      auto combined = node(kind, at);
      combined->op = op;
      combined->children.push_back(std::move(left));
      combined->children.push_back(std::move(right));
      left = std::move(combined);
    }
  }

  // Prefix operators bind tighter than any binary one, so `-2 ** 2` is `(-2) ** 2`, but looser
  // than postfix: `-a.b` negates `a.b`.
  Result<std::unique_ptr<Node>, ScriptError> unary() {
    const Position at = peek().position;
    Op op = Op::None;
    if (peek_symbol("-")) op = Op::Negate;
    if (peek_symbol("+")) op = Op::Plus;
    if (peek_symbol("!")) op = Op::Not;
    if (op == Op::None) return postfix(QM_TRY(primary()));
    ++at_;
    // The smallest integer is written as the negation of a number one too large to be positive.
    if (op == Op::Negate && is_smallest_int_magnitude(peek())) {
      ++at_;
      auto result = node(NodeKind::Literal, at);
      result->literal = Value(std::numeric_limits<std::int64_t>::min());
      return postfix(std::move(result));
    }
    // Prefix operators recurse without passing through expression(), so a long run such as `!!!!a`
    // needs its own depth count.
    Deeper deeper(depth_);
    QM_TRY(check_depth());
    auto operand = QM_TRY(unary());
    // Fold -5 and -1.5 into their literals, so that the smallest integer can be written.
    if (op == Op::Negate && operand->kind == NodeKind::Literal) {
      // The smallest integer is left out because its negation does not fit in 64 bits and would
      // overflow. `-(-9223372036854775808)` therefore stays a Unary node and is not folded.
      if (operand->literal.is(Type::Int) && operand->literal.as_int() != std::numeric_limits<std::int64_t>::min()) {
        operand->literal = Value(-operand->literal.as_int());
        operand->position = at;
        return operand;
      }
      if (operand->literal.is(Type::Float)) {
        operand->literal = Value(-operand->literal.as_float());
        operand->position = at;
        return operand;
      }
    }
    auto result = node(NodeKind::Unary, at);
    result->op = op;
    result->children.push_back(std::move(operand));
    return result;
  }

  // Expects the opening `(` to be consumed already and consumes the closing one. An empty list and
  // a trailing comma are both accepted.
  Result<std::vector<std::unique_ptr<Node>>, ScriptError> arguments() {
    std::vector<std::unique_ptr<Node>> args;
    if (eat(")")) return args;
    for (;;) {
      args.push_back(QM_TRY(expression()));
      if (eat(")")) return args;
      QM_TRY(expect(",", "between arguments"));
      if (eat(")")) return args;
    }
  }

  // Wraps `target` once for each `[...]`, `.name` or `.name(...)` that follows, so the last access
  // is the outermost node. `a.b[0]` becomes an Index whose child 0 is the Property `b` of `a`.
  Result<std::unique_ptr<Node>, ScriptError> postfix(std::unique_ptr<Node> target) {
    for (;;) {
      const Position at = peek().position;
      if (peek_symbol("[") || peek_symbol("?[")) {
        const bool optional = peek().text == "?[";
        ++at_;
        auto index = node(NodeKind::Index, at);
        index->optional = optional;
        index->children.push_back(std::move(target));
        index->children.push_back(QM_TRY(expression()));
        QM_TRY(expect("]", "to end the index"));
        target = std::move(index);
        continue;
      }
      if (peek_symbol(".") || peek_symbol("?.")) {
        const bool optional = peek().text == "?.";
        ++at_;
        // Taken straight from the token rather than through identifier(), which would refuse
        // keywords and reserved words as member names.
        const Token& name_token = peek();
        if (name_token.kind != Tok::Identifier) return fail_here("Expecting a property or method name");
        ++at_;
        if (peek_symbol("(") || (peek_symbol("!") && peek_symbol("(", 1))) {
          if (peek_symbol("!")) return fail_here("'!' cannot be used with a method call");
          ++at_;
          auto call = node(NodeKind::MethodCall, name_token.position);
          call->optional = optional;
          call->name = intern(name_token.text);
          call->children.push_back(std::move(target));
          for (auto& arg : QM_TRY(arguments())) call->children.push_back(std::move(arg));
          target = std::move(call);
          continue;
        }
        auto property = node(NodeKind::Property, name_token.position);
        property->optional = optional;
        property->name = intern(name_token.text);
        property->children.push_back(std::move(target));
        target = std::move(property);
        continue;
      }
      return target;
    }
  }

  // Parses one operand. Tokens other than symbols and words are settled in the switch; symbols
  // fall out of it to the tests for brackets, blocks and closures below.
  Result<std::unique_ptr<Node>, ScriptError> primary() {
    const Token& token = peek();
    const Position at = token.position;
    switch (token.kind) {
      case Tok::Error: return fail_at(at, token.text);
      case Tok::End: return fail_here("");
      case Tok::Int: {
        // This token is valid only after a minus sign, where unary() consumes it before coming
        // here.
        if (is_smallest_int_magnitude(token)) return fail_at(at, "Invalid number: " + token.text);
        ++at_;
        auto result = node(NodeKind::Literal, at);
        result->literal = Value(token.integer);
        return result;
      }
      case Tok::Float: {
        ++at_;
        auto result = node(NodeKind::Literal, at);
        result->literal = Value(token.real);
        return result;
      }
      case Tok::Char: {
        ++at_;
        auto result = node(NodeKind::Literal, at);
        result->literal = Value(token.character);
        return result;
      }
      case Tok::String: {
        ++at_;
        auto result = node(NodeKind::Literal, at);
        result->literal = Value(token.text);
        return result;
      }
      case Tok::Interpolated: {
        ++at_;
        auto result = node(NodeKind::Interpolated, at);
        // Text pieces and blocks alternate, starting with a piece, so there must be at least as
        // many pieces as blocks. Pieces "a" and "b" with one block give three children: "a", the
        // block, "b". Empty pieces add no node.
        for (std::size_t i = 0; i < token.pieces.size(); ++i) {
          if (!token.pieces[i].empty()) {
            auto piece = node(NodeKind::Literal, at);
            piece->literal = Value(token.pieces[i]);
            result->children.push_back(std::move(piece));
          }
          if (i < token.blocks.size()) {
            auto block = node(NodeKind::Block, token.blocks[i].front().position);
            // On a Block this flag means that it has variables of its own. It is set here for all
            // interpolations, whether or not they contain a `let`.
            block->constant = true;
            QM_TRY(interpolation(token.blocks[i], *block));
            result->children.push_back(std::move(block));
          }
        }
        return result;
      }
      case Tok::Symbol: break;
      case Tok::Identifier: return word();
    }
    if (eat("(")) {
      // `()` becomes a literal holding a default-constructed Value.
      if (eat(")")) return node(NodeKind::Literal, at);
      auto inner = QM_TRY(expression());
      QM_TRY(expect(")", "to close the parenthesis"));
      // Parentheses leave no node behind: `(a)` yields the same tree as `a`, and grouping survives
      // through the shape of the tree alone.
      return inner;
    }
    if (eat("[")) {
      auto result = node(NodeKind::ArrayLiteral, at);
      while (!eat("]")) {
        result->children.push_back(QM_TRY(expression()));
        if (eat("]")) break;
        QM_TRY(expect(",", "between array items"));
      }
      return result;
    }
    if (eat("#{")) {
      auto result = node(NodeKind::MapLiteral, at);
      while (!eat("}")) {
        std::string key;
        if (peek().kind == Tok::Identifier || peek().kind == Tok::String) {
          key = peek().text;
          ++at_;
        } else {
          return fail_here("Expecting a property name");
        }
        // Identifier and string keys are compared as text, so `#{a: 1, "a": 2}` is a duplicate.
        // The key has already been consumed, which is why the error takes its position from `at_ -
        // 1`.
        for (const auto& existing : result->keys) {
          if (existing == key) return fail_at((*tokens_)[at_ - 1].position, "Duplicated property: " + key);
        }
        QM_TRY(expect(":", "after the property name"));
        // `keys[i]` names the value in `children[i]`; constant_value() depends on the two lists
        // staying in step.
        result->keys.push_back(std::move(key));
        result->children.push_back(QM_TRY(expression()));
        if (eat("}")) break;
        QM_TRY(expect(",", "between properties"));
      }
      return result;
    }
    if (peek_symbol("{")) return block();
    // Where an operand is expected `||` is a closure without parameters. Between operands it is
    // taken by expression() as the logical operator and does not get here.
    if (peek_symbol("|") || peek_symbol("||")) return closure();
    return fail_at(at, fmt::format("Unexpected '{}'", token.text));
  }

  // Parses an operand that starts with a word. The order matters: constructs come first, then the
  // keywords that cannot start an operand, and what is left is a variable or a call.
  Result<std::unique_ptr<Node>, ScriptError> word() {
    const Token& token = peek();
    const Position at = token.position;
    const std::string& w = token.text;
    if (w == "true" || w == "false") {
      ++at_;
      auto result = node(NodeKind::Literal, at);
      result->literal = Value(w == "true");
      return result;
    }
    if (w == "this") {
      ++at_;
      return node(NodeKind::This, at);
    }
    if (w == "if") return if_expression();
    if (w == "switch") return switch_expression();
    if (w == "while" || w == "loop" || w == "do" || w == "for") return loop_expression();
    if (w == "try") return try_catch();
    if (w == "global" && peek_symbol("::", 1)) {
      at_ += 2;
      auto result = node(NodeKind::GlobalConstant, at);
      result->name = QM_TRY(identifier("after 'global::'"));
      return result;
    }
    if (w == "fn") return fail_here("Functions can only be defined at global level");
    if (w == "_") return fail_here("Invalid identifier: _");
    if (is_keyword(w)) return fail_here(fmt::format("Unexpected '{}'", w));
    QM_TRY(check_reserved(token));
    ++at_;
    if (peek_symbol("::")) return fail_at(at, fmt::format("Module not found: {}", w));
    // `f!(x)` sets `capture` on the call. Both tokens are checked, so that in `a != b` or `a !in
    // b` nothing is mistaken for it.
    const bool capture = peek_symbol("!") && peek_symbol("(", 1);
    if (peek_symbol("(") || capture) {
      at_ += capture ? 2 : 1;
      auto call = node(NodeKind::Call, at);
      call->name = intern(w);
      call->capture = capture;
      call->children = QM_TRY(arguments());
      return call;
    }
    auto result = node(NodeKind::Variable, at);
    result->name = intern(w);
    return result;
  }

  // Children are the condition, the block and, if there is one, the else part. `else if` puts
  // another If node in that third place, so a chain nests to the right.
  Result<std::unique_ptr<Node>, ScriptError> if_expression() {
    auto result = node(NodeKind::If, peek().position);
    ++at_;
    result->children.push_back(QM_TRY(expression()));
    result->children.push_back(QM_TRY(block()));
    if (eat_word("else")) {
      if (peek_word("if")) {
        result->children.push_back(QM_TRY(if_expression()));
      } else {
        result->children.push_back(QM_TRY(block()));
      }
    }
    return result;
  }

  // Child 0 is the value being switched on. Case values, conditions and bodies follow in source
  // order, and `cases` says which is which.
  Result<std::unique_ptr<Node>, ScriptError> switch_expression() {
    auto result = node(NodeKind::Switch, peek().position);
    ++at_;
    result->children.push_back(QM_TRY(expression()));
    QM_TRY(expect("{", "to start the switch cases"));
    bool had_default = false;
    bool had_range = false;
    while (!eat("}")) {
      if (had_default) return fail_here("The default case must be the last one");
      // The entry holds plain pointers to nodes that `children` owns. They stay valid as that
      // vector grows, because the nodes are on the heap and only their unique_ptrs move. The
      // default case has an empty `values`.
      SwitchCase entry;
      if (peek_word("_")) {
        ++at_;
        had_default = true;
        if (peek_word("if")) return fail_here("The default case cannot have a condition");
      } else {
        for (;;) {
          auto value = QM_TRY(switch_case(had_range));
          entry.values.push_back(value.get());
          result->children.push_back(std::move(value));
          if (!eat("|")) break;
        }
      }
      if (eat_word("if")) {
        auto condition = QM_TRY(expression());
        entry.condition = condition.get();
        result->children.push_back(std::move(condition));
      }
      QM_TRY(expect("=>", "after the switch case"));
      // A declaration in one case's body is forgotten before the next case is parsed.
      const NamesMark names(names_);
      auto body = QM_TRY(statement());  // `2 => break i` too
      const bool needs_comma = needs_semicolon(*body);
      entry.body = body.get();
      result->children.push_back(std::move(body));
      result->cases.push_back(entry);
      if (eat("}")) break;
      // A comma may be left out after a body that ends in a block, and is accepted after the last
      // case.
      if (!eat(",") && needs_comma) return fail_here("Expecting ',' between switch cases");
    }
    return result;
  }

  // One value of a switch case: a constant, an array or map of constants, or a range between two constants. The
  // numbers come first: a range is looked at only where no number matched.
  Result<std::unique_ptr<Node>, ScriptError> switch_case(bool& had_range) {
    // The minimum of 31 lies just above the strength of `|`, so `1 | 2 => x` stops after `1` and
    // the caller takes the `|` as a separator instead of a bitwise or.
    auto value = QM_TRY(expression(31));
    if (value->kind == NodeKind::Binary && (value->op == Op::Range || value->op == Op::RangeInclusive)) {
      if (value->child(0)->kind != NodeKind::Literal || value->child(1)->kind != NodeKind::Literal) {
        return fail_at(value->position, "A switch case must be a constant");
      }
      // Shared by all the cases of one switch: after `0..5 => a`, a case `7 => b` is refused,
      // while a string case is still allowed.
      had_range = true;
      return value;
    }
    auto constant = constant_value(*value);
    if (!constant) return fail_at(value->position, "A switch case must be a constant");
    if (had_range && (constant->is(Type::Int) || constant->is(Type::Float))) {
      return fail_at(value->position, "A numeric case cannot follow a range case");
    }
    // An array or map of constants is reduced to one Literal node holding the finished value, so
    // no such literal node remains in the case.
    auto literal = node(NodeKind::Literal, value->position);
    literal->literal = *std::move(constant);
    return literal;
  }

  // The value of a literal, or of an array or map literal of such; none for anything else.
  static std::optional<Value> constant_value(const Node& n) {
    switch (n.kind) {
      case NodeKind::Literal: return n.literal;
      case NodeKind::ArrayLiteral: {
        Array items;
        for (const auto& child : n.children) {
          auto item = constant_value(*child);
          if (!item) return std::nullopt;
          items.push_back(*std::move(item));
        }
        return Value(std::move(items));
      }
      case NodeKind::MapLiteral: {
        Map entries;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
          auto item = constant_value(*n.child(i));
          if (!item) return std::nullopt;
          entries.insert_or_assign(n.keys[i], *std::move(item));
        }
        return Value(std::move(entries));
      }
      default: return std::nullopt;
    }
  }

  // Only the body counts as inside the loop. Conditions and the iterated expression are parsed
  // before or after this call, so a `break` within them belongs to an enclosing loop.
  Result<std::unique_ptr<Node>, ScriptError> loop_body() {
    ++loops_;
    auto body = block();
    --loops_;
    return body;
  }

  Result<std::unique_ptr<Node>, ScriptError> loop_expression() {
    const Position at = peek().position;
    const std::string w = peek().text;
    ++at_;
    if (w == "loop") {
      auto result = node(NodeKind::Loop, at);
      result->children.push_back(QM_TRY(loop_body()));
      return result;
    }
    if (w == "while") {
      auto result = node(NodeKind::While, at);
      result->children.push_back(QM_TRY(expression()));
      result->children.push_back(QM_TRY(loop_body()));
      return result;
    }
    if (w == "do") {
      auto result = node(NodeKind::DoWhile, at);
      auto body = QM_TRY(loop_body());
      if (eat_word("until")) {
        result->until = true;
      } else if (!eat_word("while")) {
        return fail_here("Expecting 'while' or 'until' after the loop body");
      }
      // The condition goes in first although it comes last in the source, giving `do` the same
      // child order as `while`: condition, then body.
      result->children.push_back(QM_TRY(expression()));
      result->children.push_back(std::move(body));
      return result;
    }
    auto result = node(NodeKind::For, at);
    if (eat("(")) {
      result->name = QM_TRY(identifier("for the loop variable"));
      QM_TRY(expect(",", "between the loop variables"));
      result->counter = QM_TRY(identifier("for the loop counter"));
      QM_TRY(expect(")", "after the loop variables"));
    } else {
      result->name = QM_TRY(identifier("for the loop variable"));
    }
    if (!eat_word("in")) return fail_here("Expecting 'in' after the loop variable");
    result->children.push_back(QM_TRY(expression()));
    // The loop variables are declared after the iterated expression has been parsed, so in `for x
    // in x` the second `x` is the outer one. They are forgotten when the loop ends.
    const NamesMark names(names_);
    names_.push_back({result->name, false});
    // 0 means that no counter was given; the error name in try_catch() uses the same convention.
    if (result->counter != 0) names_.push_back({result->counter, false});
    result->children.push_back(QM_TRY(loop_body()));
    return result;
  }

  Result<std::unique_ptr<Node>, ScriptError> try_catch() {
    auto result = node(NodeKind::TryCatch, peek().position);
    ++at_;
    result->children.push_back(QM_TRY(block()));
    if (!eat_word("catch")) return fail_here("Expecting 'catch' after the try block");
    if (eat("(")) {
      result->name = QM_TRY(identifier("for the error"));
      QM_TRY(expect(")", "after the error variable"));
    }
    // The error name is visible in the catch block but not in the try block, which has been parsed
    // by now.
    const NamesMark names(names_);
    if (result->name != 0) names_.push_back({result->name, false});
    result->children.push_back(QM_TRY(block()));
    return result;
  }

  // Parses `|a, b| body`, where the body is any one statement, with or without braces. Captures
  // are worked out afterwards from the finished tree.
  Result<std::unique_ptr<Node>, ScriptError> closure() {
    const Position at = peek().position;
    auto def = std::make_shared<FnDef>();
    def->position = at;
    def->module = module_;
    def->name = intern(fmt::format("anon${}_{}", at.line, at.column));
    if (!eat("||")) {
      ++at_;
      while (!eat("|")) {
        def->params.push_back(QM_TRY(identifier("for the parameter")));
        if (eat("|")) break;
        QM_TRY(expect(",", "between parameters"));
      }
    }
    const bool was_in_function = in_function_;
    const int loops = loops_;
    in_function_ = true;
    // A `break` in the closure's body cannot reach a loop around the closure, so the count starts
    // afresh and is put back afterwards.
    loops_ = 0;
    const NamesMark names(names_);  // a closure sees the names around it, which it captures
    // Pushed as writable, so a parameter may be assigned to even if it shares its name with a
    // constant outside.
    for (const Name param : def->params) names_.push_back({param, false});
    auto body = statement();
    in_function_ = was_in_function;
    loops_ = loops;
    def->body = QM_TRY(std::move(body));
    // Starts as a copy because free_variables() adds to the list, and the parameters in `def` must
    // stay as written.
    std::vector<Name> declared = def->params;
    free_variables(*def->body, declared, def->captures);
    auto result = node(NodeKind::Closure, at);
    result->captures = def->captures;
    result->function = std::move(def);
    return result;
  }

  // The names that `n` reads without declaring them first: what a closure captures.
  static void free_variables(const Node& n, std::vector<Name>& declared, std::vector<Name>& free) {
    auto known = [&](Name name) { return std::find(declared.begin(), declared.end(), name) != declared.end(); };
    if (n.kind == NodeKind::Variable && !known(n.name)) {
      if (std::find(free.begin(), free.end(), n.name) == free.end()) free.push_back(n.name);
      return;
    }
    // An inner closure is finished before the one around it, so its captures are already known and
    // are passed outwards. In `|x| |y| x + y + z` the inner one captures `x` and `z`; the outer
    // one declares `x` itself and captures `z`.
    if (n.kind == NodeKind::Closure) {
      for (const Name name : n.captures) {
        if (!known(name) && std::find(free.begin(), free.end(), name) == free.end()) free.push_back(name);
      }
      return;
    }
    if (n.kind == NodeKind::For) {
      // The iterated expression comes before the loop variable is declared, so `for x in x`
      // captures the outer `x`.
      free_variables(*n.child(0), declared, free);
      declared.push_back(n.name);
      if (n.counter != 0) declared.push_back(n.counter);
      free_variables(*n.child(1), declared, free);
      return;
    }
    if (n.kind == NodeKind::TryCatch && n.name != 0) {
      free_variables(*n.child(0), declared, free);
      declared.push_back(n.name);
      free_variables(*n.child(1), declared, free);
      return;
    }
    for (const auto& child : n.children) free_variables(*child, declared, free);
    // Added after the children, so in `let a = a + 1` the `a` on the right still counts as
    // captured.
    if (n.kind == NodeKind::Let) declared.push_back(n.name);
  }
};

}  // namespace

// The whole source is tokenized before parsing starts, yet a syntax error early in the script is
// reported ahead of a lexer error further on. `limits` is needed only until this call returns.
Result<Ast, ScriptError> parse_script(std::string_view source, const ParseLimits& limits) {
  std::vector<Token> tokens = tokenize(source);
  return Parser(std::move(tokens), limits).script();
}

}  // namespace qm::script
