#include "sources/gameapi/protocol/rules/user_actions_rules.h"

#include "native/core/log.h"
#include "proto/user_actions.pb.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace gameAPI {

namespace {

using game_logic::user_actions::StarBaseUserAction;
using game_logic::user_actions::StarBaseUserActionArg;

std::string littleEndian32(uint32_t bits) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(uint8_t(bits >> (8 * i)));
    return out;
}

bool nameFits(std::string_view name) {
    if (name.empty()) {
        KIV_LOG_ERROR("Action argument without a name\n");
        return false;
    }
    if (name.size() > kActionParamNameMax || name.find('\0') != std::string_view::npos) {
        KIV_LOG_ERROR("Action argument name '%.*s' is too long (%d), max len is %d\n", int(name.size()),
                      name.data(), int(name.size()), int(kActionParamNameMax));
        return false;
    }
    return true;
}

} // namespace

namespace {
ActionParam named(std::string_view name, ActionParam::Kind kind) {
    ActionParam p;
    p.name = name;
    p.kind = kind;
    return p;
}
} // namespace

ActionParam ActionParam::ofInt(std::string_view name, int32_t value) {
    ActionParam p = named(name, apInt);
    p.intValue = value;
    return p;
}

ActionParam ActionParam::ofFloat(std::string_view name, float value) {
    ActionParam p = named(name, apFloat);
    p.realValue = value;
    return p;
}

ActionParam ActionParam::ofDouble(std::string_view name, double value) {
    ActionParam p = named(name, apDouble);
    p.realValue = value;
    return p;
}

ActionParam ActionParam::ofBool(std::string_view name, bool value) {
    ActionParam p = named(name, apBool);
    p.boolValue = value;
    return p;
}

ActionParam ActionParam::ofText(std::string_view name, std::string_view text) {
    ActionParam p = named(name, apText);
    p.bytes = text;
    return p;
}

ActionParam ActionParam::ofData(std::string_view name, std::string_view data) {
    ActionParam p = named(name, apData);
    p.bytes = data;
    return p;
}

ActionParam ActionParam::ofWText(std::string_view name, std::string_view utf16le) {
    ActionParam p = named(name, apWText);
    p.bytes = utf16le;
    return p;
}

std::optional<ActionParam> ActionParam::fromUniParam(const ActionUniParam& param) {
    const std::string_view name = param.getName();
    if (param.isRefused()) {
        // Its text was too long and is held empty: sending it would report another action.
        KIV_LOG_ERROR("Action argument '%s' is refused: its text did not fit\n", param.getName());
        return std::nullopt;
    }
    switch (param.getType()) {
    case ptInt:
        return ofInt(name, param.getValue<int32_t>());
    case ptFloat:
        return ofFloat(name, param.getValue<float>());
    case ptDouble:
        return ofDouble(name, param.getValue<double>());
    case ptBool:
        return ofBool(name, param.getValue<bool>());
    case ptString:
        return ofText(name, param.getString());
    case ptWString: {
        uint32_t size = 0;
        const uint8_t* data = param.getData(&size);
        // The stored units end with a zero unit, which does not travel.
        return ofWText(name, std::string_view(reinterpret_cast<const char*>(data), size >= 2 ? size - 2 : 0));
    }
    default:
        KIV_LOG_ERROR("Action argument '%s' has no protocol form (type %u)\n", param.getName(),
                      param.getType());
        return std::nullopt;
    }
}

bool appendActionArg(StarBaseUserAction* action, const ActionParam& param) {
    if (!action || !nameFits(param.name)) return false;
    if (param.kind == ActionParam::apText && param.bytes.size() > kActionParamTextMax) {
        // Sending the text empty would report a different action than the one made.
        kiv_log(elError, __FILE__, "gameAPI::appendActionArg", __LINE__,
                "String for UniParam is too long (%d), max len is %d\n", int(param.bytes.size()),
                int(kActionParamTextMax));
        return false;
    }
    if (param.kind == ActionParam::apWText && param.bytes.size() % 2 != 0) {
        KIV_LOG_ERROR("Wide text of argument '%.*s' has an odd byte count (%d)\n", int(param.name.size()),
                      param.name.data(), int(param.bytes.size()));
        return false;
    }
    StarBaseUserActionArg* arg = action->add_args();
    arg->set_name(param.name.data(), param.name.size());
    switch (param.kind) {
    case ActionParam::apInt:
        arg->set_int_value(param.intValue);
        arg->set_value(littleEndian32(uint32_t(param.intValue)));
        break;
    case ActionParam::apFloat:
    case ActionParam::apDouble: {
        // A double goes out narrowed, and its raw bytes are those of the narrowed float.
        const float value = float(param.realValue);
        arg->set_float_value(value);
        arg->set_value(littleEndian32(std::bit_cast<uint32_t>(value)));
        break;
    }
    case ActionParam::apBool:
        arg->set_bool_value(param.boolValue);
        arg->set_value(std::string(1, param.boolValue ? '\1' : '\0'));
        break;
    case ActionParam::apText:
        arg->set_string_value(param.bytes.data(), param.bytes.size());
        arg->set_value(param.bytes.data(), param.bytes.size());
        break;
    case ActionParam::apData:
    case ActionParam::apWText:
        arg->set_value(param.bytes.data(), param.bytes.size());
        break;
    default:
        action->mutable_args()->RemoveLast();
        KIV_LOG_ERROR("Action argument '%.*s' of unknown kind %d\n", int(param.name.size()),
                      param.name.data(), int(param.kind));
        return false;
    }
    return true;
}

bool buildAction(StarBaseUserAction* action, std::string_view name, uint32_t time, uint32_t uid,
                 std::span<const ActionParam> params) {
    if (!action) return false;
    action->Clear();
    if (name.empty()) {
        KIV_LOG_ERROR("Action without a name\n");
        return false;
    }
    action->set_name(name.data(), name.size());
    action->set_time(time);
    action->set_uid(uid);
    for (const ActionParam& param : params) {
        if (appendActionArg(action, param)) continue;
        KIV_LOG_ERROR("Action '%.*s' is not sent: argument '%.*s' refused\n", int(name.size()), name.data(),
                      int(param.name.size()), param.name.data());
        action->Clear();
        return false;
    }
    return true;
}

bool buildActionBytes(std::string* out, std::string_view name, uint32_t time, uint32_t uid,
                      std::span<const ActionParam> params) {
    if (!out) return false;
    out->clear();
    StarBaseUserAction action;
    if (!buildAction(&action, name, time, uid, params)) return false;
    return action.SerializeToString(out);
}

std::optional<ActionUniParam> readActionArg(const StarBaseUserActionArg& arg, ActionArgRefusals* refusals) {
    const std::string& name = arg.name();
    const auto refuse = [&](int& counted) {
        if (refusals->count() == 0) refusals->firstName.assignTruncated(name.c_str());
        ++counted;
        return std::nullopt;
    };
    if (name.empty() || name.size() > kActionParamNameMax || name.find('\0') != std::string::npos) {
        // A cut name would be sent back under another name: the parameter is refused whole.
        if (refusals) return refuse(refusals->names);
        KIV_LOG_WARNING("Parameter name '%.40s' does not fit (%d), max len is %d\n", name.c_str(),
                        int(name.size()), int(kActionParamNameMax));
        return std::nullopt;
    }
    const ActionUniParam::Name paramName(name.c_str());
    if (arg.has_int_value()) return ActionUniParam(paramName, int32_t(arg.int_value()));
    if (arg.has_float_value()) return ActionUniParam(paramName, arg.float_value());
    if (arg.has_bool_value()) return ActionUniParam(paramName, arg.bool_value());
    if (arg.has_string_value()) {
        const std::string& text = arg.string_value();
        if (refusals && text.size() > kActionParamTextMax) return refuse(refusals->texts);
        // The engine parameter logs and keeps an empty text when it is too long.
        return ActionUniParam(paramName, text.c_str(), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
    }
    return std::nullopt;
}

uint32_t actionTime(int64_t senderTime, int64_t serverNow) {
    const int64_t time = senderTime > 0 ? senderTime : serverNow;
    if (time <= 0) return 0;
    if (time > int64_t(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return uint32_t(time);
}

} // namespace gameAPI
