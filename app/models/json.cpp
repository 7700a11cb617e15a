#include "models/json.h"

#include <vector>

namespace models {
namespace {

// Builds the value while the parser reads, as nlohmann's own builder does,
// with two differences: nesting deeper than kMaxJsonDepth stops the read at
// once (no second pass over the text), and objects start with room for the
// few keys the server's records have, which saves most reallocations.
class Builder final : public nlohmann::json_sax<Json> {
public:
    explicit Builder(Json& root) : m_root(root) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(value); }
    bool binary(binary_t&) override { return false; } // not in JSON text

    bool start_object(std::size_t) override
    {
        if (++m_depth > kMaxJsonDepth)
            return false;
        Json* object = place(Json::value_t::object);
        object->get_ref<Json::object_t&>().reserve(8);
        m_stack.push_back(object);
        return true;
    }
    bool key(string_t& name) override
    {
        // A repeated key keeps its place and takes the later value.
        m_slot = &m_stack.back()->get_ref<Json::object_t&>()[name];
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override
    {
        if (++m_depth > kMaxJsonDepth)
            return false;
        m_stack.push_back(place(Json::value_t::array));
        return true;
    }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    template <typename V>
    Json* place(V&& value)
    {
        if (m_stack.empty()) {
            m_root = Json(std::forward<V>(value));
            return &m_root;
        }
        Json* top = m_stack.back();
        if (top->is_array()) {
            auto& array = top->get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(value));
            return &array.back();
        }
        *m_slot = Json(std::forward<V>(value));
        return m_slot;
    }
    template <typename V>
    bool put(V&& value)
    {
        place(std::forward<V>(value));
        return true;
    }
    bool leave()
    {
        --m_depth;
        m_stack.pop_back();
        return true;
    }

    Json& m_root;
    std::vector<Json*> m_stack;
    Json* m_slot = nullptr;
    int m_depth = 0;
};

} // namespace

std::optional<Json> parseJson(std::string_view text)
{
    Json value;
    Builder builder(value);
    // Strict: one value and nothing but white space after it; the reader also
    // refuses text that is not well-formed UTF-8.
    if (!Json::sax_parse(text.data(), text.data() + text.size(), &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true, /*ignore_comments=*/false))
        return std::nullopt;
    return value;
}

std::string dumpJson(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace models
