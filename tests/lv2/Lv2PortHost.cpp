// SPDX-License-Identifier: AGPL-3.0-or-later
// A minimal LV2 host on Debian's lilv, as effect boxes and console hosts are: loads a plug-in
// by URI from LV2_PATH, sets its input control ports by symbol and renders a sound file.
// SYMBOL=VALUE sets a port before the plug-in is activated; @N:SYMBOL=VALUE sets it before
// block N. --state=FOLDER restores a saved state (its state.ttl) before activation, and
// --preset=URI a preset after the first block, each setting the ports it holds as hosts do.
// --click=X,Y opens the plug-in's own UI in a window on the X display and clicks it there after
// the first block, as a user would; the UI's port writes reach the ports. --minimal offers only
// urid:map and the options (no optional feature), refuses a plug-in that requires more, as such
// hosts do, and runs blocks four times the maximum it announced, as a host that does not
// promise bounded blocks may. What the UI sends is printed, one a line: "BLOCK port SYMBOL
// VALUE" or "BLOCK touch SYMBOL 1|0".
// Usage: lv2-port-host URI INPUT OUTPUT BLOCK [--state=FOLDER] [--preset=URI] [--click=X,Y] [--minimal] [[@N:]SYMBOL=VALUE ...]
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>
// Last: Xlib defines macros (Bool, Status) that would break the LV2 headers.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [it, inserted] = ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1));
        if (inserted)
            uris.push_back (it->first);
        return it->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeatureData { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeatureData { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

int fail (const std::string& message)
{
    std::fprintf (stderr, "lv2-port-host: %s\n", message.c_str());
    return 1;
}

/** An atom sequence buffer, 8-byte aligned as LV2 requires. */
struct AtomBuffer
{
    explicit AtomBuffer (size_t bytes) : storage ((bytes + 7) / 8) {}
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
    uint32_t capacity() const { return static_cast<uint32_t> (storage.size() * 8); }
    std::vector<uint64_t> storage;
};

constexpr auto presetOption = "--preset=";
constexpr auto stateOption = "--state=";
constexpr auto clickOption = "--click=";
constexpr auto minimalOption = "--minimal";
// A minimal host's blocks are this many times the maximum block length it announces.
constexpr int32_t minimalBlocksPerAnnouncedMaximum = 4;
// How long the UI is given to open, and to serve a click, with idle calls this often.
constexpr auto uiOpenTime = std::chrono::milliseconds (500);
constexpr auto uiClickTime = std::chrono::milliseconds (500);
constexpr auto uiIdleInterval = std::chrono::milliseconds (10);

/** The plug-in's input control ports, by index and by symbol, and the values the host gives them. */
class ControlPorts
{
public:
    void add (uint32_t index, const char* symbol, float initial)
    {
        values.emplace (index, initial);
        indices.emplace (symbol, index);
        symbols.emplace (index, symbol);
    }

    float* buffer (uint32_t index) { return &values.at (index); }

    bool set (const std::string& symbol, float value)
    {
        const auto it = indices.find (symbol);
        if (it == indices.end())
            return false;
        values.at (it->second) = value;
        return true;
    }

    const char* symbolOf (uint32_t index) const
    {
        const auto it = symbols.find (index);
        return it != symbols.end() ? it->second.c_str() : "?";
    }

    /** lilv's callback for the port values a state or preset holds, typed as their Turtle
        numbers are (a whole number is an atom:Int). */
    static void setFromState (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& ports = *static_cast<ControlPorts*> (self);
        if (size == sizeof (float) && type == ports.floatType)
            ports.set (symbol, *static_cast<const float*> (value));
        else if (size == sizeof (double) && type == ports.doubleType)
            ports.set (symbol, static_cast<float> (*static_cast<const double*> (value)));
        else if (size == sizeof (int32_t) && type == ports.intType)
            ports.set (symbol, static_cast<float> (*static_cast<const int32_t*> (value)));
    }

    uint32_t floatType = 0, doubleType = 0, intType = 0;
    size_t block = 0; // the block about to run, for what the UI prints

private:
    std::map<uint32_t, float> values; // std::map: its elements never move, so buffers stay put
    std::map<std::string, uint32_t> indices;
    std::map<uint32_t, std::string> symbols;
};

/** The plug-in's own UI in a top-level window, driven through its idle interface; its port
    writes reach the control ports, and are printed with its touches. */
class PluginUi
{
public:
    /** The display must be open before the plug-in is instantiated: see openDisplay(). */
    PluginUi (Display* displayToUse, const LilvPlugin* plugin, LilvInstance* instance, const LV2_Feature* mapFeature, ControlPorts& controlPorts)
        : display (displayToUse), ports (controlPorts)
    {
        LilvUIs* uis = lilv_plugin_get_uis (plugin);
        const LilvUI* ui = uis != nullptr ? lilv_uis_get (uis, lilv_uis_begin (uis)) : nullptr;

        if (display != nullptr && ui != nullptr)
        {
            char* binary = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
            char* bundle = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr);
            library = dlopen (binary, RTLD_NOW);
            const auto entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;

            for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
                if (std::strcmp (descriptor->URI, lilv_node_as_uri (lilv_ui_get_uri (ui))) == 0)
                    break;

            // As large as the screen, so the UI's own window is not cut off by its parent.
            const auto screen = DefaultScreen (display);
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, static_cast<unsigned int> (DisplayWidth (display, screen)),
                                          static_cast<unsigned int> (DisplayHeight (display, screen)), 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);

            const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
            const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
            const LV2_Feature idleFeature { LV2_UI__idleInterface, nullptr };
            const LV2_Feature touchFeature { LV2_UI__touch, &touch };
            const LV2_Feature* features[] = { mapFeature, &instanceAccess, &parent, &idleFeature, &touchFeature, nullptr };
            LV2UI_Widget widget = nullptr;

            if (descriptor != nullptr)
                handle = descriptor->instantiate (descriptor, lilv_node_as_uri (lilv_plugin_get_uri (plugin)), bundle, write, &ports, &widget, features);

            if (handle != nullptr && descriptor->extension_data != nullptr)
                idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));

            lilv_free (binary);
            lilv_free (bundle);
        }

        lilv_uis_free (uis);
    }

    ~PluginUi()
    {
        if (handle != nullptr)
            descriptor->cleanup (handle);
        if (display != nullptr)
            XDestroyWindow (display, window);
        if (library != nullptr)
            dlclose (library);
    }

    PluginUi (const PluginUi&) = delete;
    PluginUi& operator= (const PluginUi&) = delete;

    bool isOpen() const { return idle != nullptr; }

    /** A window manager would create the protocol atoms that JUCE looks up once, when the
        plug-in starts; a bare virtual display has none, and X would refuse the UI's window.
        The connection stays open so the server keeps them. */
    static Display* openDisplay()
    {
        Display* opened = XOpenDisplay (nullptr);

        for (const auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "WM_CHANGE_STATE" })
            if (opened != nullptr)
                XInternAtom (opened, atom, False);

        if (opened != nullptr)
            XSync (opened, False);

        return opened;
    }

    /** Clicks at (x, y) of the plug-in's window with the real pointer (XTEST, through xdotool). */
    bool click (int x, int y)
    {
        serve (uiOpenTime);
        const auto command = "xdotool mousemove --sync " + std::to_string (x) + " " + std::to_string (y) + " click 1";
        const auto clicked = std::system (command.c_str()) == 0;
        serve (uiClickTime);
        return clicked;
    }

private:
    void serve (std::chrono::milliseconds time)
    {
        for (auto waited = std::chrono::milliseconds (0); waited < time; waited += uiIdleInterval)
        {
            idle->idle (handle);
            std::this_thread::sleep_for (uiIdleInterval);
        }
    }

    static void write (LV2UI_Controller controller, uint32_t index, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& ports = *static_cast<ControlPorts*> (controller);
        if (protocol != 0 || size != sizeof (float))
            return;
        const auto value = *static_cast<const float*> (buffer);
        std::printf ("%zu port %s %g\n", ports.block, ports.symbolOf (index), static_cast<double> (value));
        *ports.buffer (index) = value;
    }

    static void touched (LV2UI_Feature_Handle controller, uint32_t index, bool grabbed)
    {
        const auto& ports = *static_cast<ControlPorts*> (controller);
        std::printf ("%zu touch %s %d\n", ports.block, ports.symbolOf (index), grabbed ? 1 : 0);
    }

    Display* display;
    ControlPorts& ports;
    LV2UI_Touch touch { &ports, touched };
    Window window = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
};

/** A port setting from the command line: before activation (block -1) or before block N. */
struct Assignment
{
    long block;
    std::string symbol;
    float value;
};

Assignment parseAssignment (const std::string& text)
{
    long block = -1;
    auto rest = text;
    if (! rest.empty() && rest[0] == '@')
    {
        const auto colon = rest.find (':');
        block = std::strtol (rest.c_str() + 1, nullptr, 10);
        rest = rest.substr (colon + 1);
    }
    const auto equals = rest.rfind ('=');
    return { block, rest.substr (0, equals), std::strtof (rest.c_str() + equals + 1, nullptr) };
}

/** Restores a saved state or a preset, its port values included, as jalv and lv2file do. */
bool restore (LilvState* state, LilvInstance* instance, ControlPorts& ports, const LV2_Feature* const* features)
{
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, ControlPorts::setFromState, &ports, 0, features);
    lilv_state_free (state);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        return fail ("usage: lv2-port-host URI INPUT OUTPUT BLOCK [--state=FOLDER] [--preset=URI] [--click=X,Y] [--minimal] [[@N:]SYMBOL=VALUE ...]");

    const auto blockSize = std::atoi (argv[4]);
    if (blockSize <= 0)
        return fail ("bad block size");

    SF_INFO info {};
    SNDFILE* input = sf_open (argv[2], SFM_READ, &info);
    if (input == nullptr)
        return fail (std::string ("cannot read ") + argv[2]);

    const auto channels = static_cast<size_t> (info.channels);
    std::vector<float> interleaved (static_cast<size_t> (info.frames) * channels);
    sf_readf_float (input, interleaved.data(), info.frames);
    sf_close (input);

    const char* presetUri = nullptr;
    const char* stateFolder = nullptr;
    const char* clickAt = nullptr;
    bool minimal = false;
    std::vector<Assignment> assignments;

    for (int arg = 5; arg < argc; ++arg)
    {
        const auto option = [&] (const char* name) { return std::strncmp (argv[arg], name, std::strlen (name)) == 0 ? argv[arg] + std::strlen (name) : nullptr; };

        if (const auto* value = option (presetOption))
            presetUri = value;
        else if (const auto* folder = option (stateOption))
            stateFolder = folder;
        else if (const auto* at = option (clickOption))
            clickAt = at;
        else if (std::strcmp (argv[arg], minimalOption) == 0)
            minimal = true;
        else
            assignments.push_back (parseAssignment (argv[arg]));
    }

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (clickAt != nullptr ? PluginUi::openDisplay() : nullptr, &XCloseDisplay);

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);
    LilvNode* uri = lilv_new_uri (world, argv[1]);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
    if (plugin == nullptr)
        return fail (std::string ("plug-in not found: ") + argv[1]);

    UridMap urids;
    const int32_t maxBlock = minimal ? std::max (1, blockSize / minimalBlocksPerAnnouncedMaximum) : blockSize;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeatureData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeatureData };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* allFeatures[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    const LV2_Feature* minimalFeatures[] = { &mapFeature, &optionsFeature, nullptr };
    const LV2_Feature* const* features = minimal ? minimalFeatures : allFeatures;

    LilvNodes* required = lilv_plugin_get_required_features (plugin);
    LILV_FOREACH (nodes, it, required)
    {
        const auto* requiredUri = lilv_node_as_uri (lilv_nodes_get (required, it));
        bool offered = false;
        for (auto feature = features; *feature != nullptr; ++feature)
            offered = offered || std::strcmp ((*feature)->URI, requiredUri) == 0;
        if (! offered)
            return fail (std::string ("the plug-in requires a feature this host does not offer: ") + requiredUri);
    }
    lilv_nodes_free (required);

    LilvInstance* instance = lilv_plugin_instantiate (plugin, info.samplerate, features);
    if (instance == nullptr)
        return fail ("instantiation failed");

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<std::vector<float>> audioIn, audioOut;
    ControlPorts controls;
    controls.floatType = urids.map (LV2_ATOM__Float);
    controls.doubleType = urids.map (LV2_ATOM__Double);
    controls.intType = urids.map (LV2_ATOM__Int);
    std::vector<float> controlOutputs (numPorts, 0.0f);
    AtomBuffer atomIn (65536), atomOut (65536);

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);

        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& list = isInput ? audioIn : audioOut;
            list.emplace_back (static_cast<size_t> (blockSize), 0.0f);
            lilv_instance_connect_port (instance, i, list.back().data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass) && isInput)
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin, port, &def, nullptr, nullptr);
            controls.add (i, lilv_node_as_string (lilv_port_get_symbol (plugin, port)), def != nullptr ? lilv_node_as_float (def) : 0.0f);
            lilv_node_free (def);
            lilv_instance_connect_port (instance, i, controls.buffer (i));
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            lilv_instance_connect_port (instance, i, &controlOutputs[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            lilv_instance_connect_port (instance, i, isInput ? atomIn.sequence() : atomOut.sequence());
        }
    }

    if (audioIn.size() != channels || audioOut.size() != channels)
        return fail ("the file's channels do not match the plug-in's audio ports");

    const auto applyAssignments = [&] (long block)
    {
        for (const auto& assignment : assignments)
            if (assignment.block == block && ! controls.set (assignment.symbol, assignment.value))
                return false;
        return true;
    };

    if (! applyAssignments (-1))
        return fail ("no input control port has that symbol");

    if (stateFolder != nullptr
        && ! restore (lilv_state_new_from_file (world, &urids.mapFeatureData, nullptr, (std::string (stateFolder) + "/state.ttl").c_str()),
                      instance, controls, features))
        return fail (std::string ("no state in ") + stateFolder);

    lilv_instance_activate (instance);

    std::vector<float> output (interleaved.size(), 0.0f);
    const auto frames = static_cast<size_t> (info.frames);

    std::unique_ptr<PluginUi> pluginUi;
    if (clickAt != nullptr)
    {
        pluginUi = std::make_unique<PluginUi> (display.get(), plugin, instance, &mapFeature, controls);
        if (! pluginUi->isOpen())
            return fail ("the plug-in's UI did not open");
    }

    for (size_t start = 0, block = 0; start < frames; start += static_cast<size_t> (blockSize), ++block)
    {
        controls.block = block;

        if (block == 1 && pluginUi != nullptr)
        {
            const auto comma = std::strchr (clickAt, ',');
            if (comma == nullptr || ! pluginUi->click (std::atoi (clickAt), std::atoi (comma + 1)))
                return fail ("the click failed");
        }

        if (block == 1 && presetUri != nullptr)
        {
            LilvNode* presetNode = lilv_new_uri (world, presetUri);
            lilv_world_load_resource (world, presetNode); // a user preset's bundle names it only
            const auto restored = restore (lilv_state_new_from_world (world, &urids.mapFeatureData, presetNode), instance, controls, features);
            lilv_node_free (presetNode);
            if (! restored)
                return fail (std::string ("preset not found: ") + presetUri);
        }

        if (! applyAssignments (static_cast<long> (block)))
            return fail ("no input control port has that symbol");

        const auto length = std::min (static_cast<size_t> (blockSize), frames - start);
        for (size_t ch = 0; ch < channels; ++ch)
            for (size_t i = 0; i < length; ++i)
                audioIn[ch][i] = interleaved[(start + i) * channels + ch];

        // An empty sequence in, and the output port's whole space offered.
        atomIn.sequence()->atom = { static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body)), urids.map (LV2_ATOM__Sequence) };
        atomIn.sequence()->body = { 0, 0 };
        atomOut.sequence()->atom = { atomOut.capacity() - static_cast<uint32_t> (sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };

        lilv_instance_run (instance, static_cast<uint32_t> (length));

        for (size_t ch = 0; ch < channels; ++ch)
            for (size_t i = 0; i < length; ++i)
                output[(start + i) * channels + ch] = audioOut[ch][i];
    }

    pluginUi.reset();
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);

    SF_INFO outInfo { 0, info.samplerate, info.channels, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, 0 };
    SNDFILE* out = sf_open (argv[3], SFM_WRITE, &outInfo);
    if (out == nullptr)
        return fail (std::string ("cannot write ") + argv[3]);
    sf_writef_float (out, output.data(), info.frames);
    sf_close (out);

    for (auto* node : { uri, audioClass, inputClass, controlClass, atomClass })
        lilv_node_free (node);
    lilv_world_free (world);
    return 0;
}
