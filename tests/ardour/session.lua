-- SPDX-License-Identifier: AGPL-3.0-or-later
-- One step of the Ardour round trip, run by Ardour's Lua runner (ardour7-lua, ardour8-lua) on
-- the Dummy backend:
--   create DIR NAME PLUGIN-TYPE AMOUNT MODE REPORT: a session with two stereo tracks holding the
--     same few recorded seconds (the test writes its clip into them), KALVO inserted on "Clip",
--     AMOUNT and MODE set through Ardour's controls, "Dry" muted, saved;
--   reopen DIR NAME REPORT: loads, lets the plug-in run, reports what Ardour shows and the
--     presets it lists, saves; then bypasses KALVO as Ardour's bypass button does, unmutes
--     "Dry" and saves that as the snapshot "bypassed";
--   automate DIR NAME SNAPSHOT REPORT: loads, gives Amount an automation lane that ramps from 0
--     at the clip's start to 1 at its end, plays it, and saves that as another snapshot;
--   preset DIR NAME PRESET SNAPSHOT REPORT: loads, reports what the controls show, applies the
--     plug-in's preset by its label, reports what they show then and saves the result as
--     another snapshot;
--   touch DIR NAME LABEL VALUE REPORT: loads, reports what Ardour shows, sets the control with
--     that label to VALUE (none for "-") as a user would, and saves;
--   save-preset DIR NAME LABEL REPORT: loads and saves the plug-in's settings as a user preset
--     with that label, which Ardour writes as an LV2 preset bundle in ~/.lv2.
-- Each step writes "key=value" lines to REPORT and "done" last, so the caller can tell a
-- finished step from one Ardour aborted.

local step, dir, name = arg[1], arg[2], arg[3]
local rate = 44100
local recordMicroseconds = 3000000
local settleMicroseconds = 500000
local plugin = "KALVO"

local lines = {}
local function report (key, value) lines[#lines + 1] = key .. "=" .. tostring (value) end
local function finish (path)
	lines[#lines + 1] = "done"
	local file = assert (io.open (path, "w"))
	file:write (table.concat (lines, "\n") .. "\n")
	file:close ()
end

local function startEngine ()
	local backend = assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
	backend:set_sample_rate (rate)
	assert (AudioEngine:start (false) == 0, "the Dummy backend did not start")
end

local function kalvoProcessor (track)
	local index = 0
	while true do
		local proc = track:nth_plugin (index)
		assert (not proc:isnil (), "KALVO is not on the track")
		if proc:to_insert ():plugin (0):name () == plugin then return proc end
		index = index + 1
	end
end

-- Ardour's control for the plug-in parameter with this label (LV2 properties and VST3
-- parameters alike).
local function control (proc, label)
	local automatable = proc:to_insert ():to_automatable ()
	for param in automatable:all_automatable_params ():iter () do
		local ctrl = automatable:automation_control (param, false)
		if ctrl:desc ().label == label then return ctrl end
	end
	error ("no control labelled " .. label)
end

local function reportControls (proc, prefix)
	for _, label in ipairs ({ "Amount", "Mode" }) do
		local ctrl = control (proc, label)
		local key = (prefix or "") .. label
		report (key .. ".value", ctrl:get_value ())
		report (key .. ".integer", ctrl:desc ().integer_step)
		report (key .. ".enumeration", ctrl:desc ().enumeration)
		report (key .. ".upper", ctrl:desc ().upper)
	end
end

local function theTrack ()
	return Session:route_by_name ("Clip"):to_track ()
end

local function newTrack (trackName)
	return Session:new_audio_track (2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
end

local function setRecording (tracks, on)
	for _, t in ipairs (tracks) do t:rec_enable_control ():set_value (on and 1 or 0, PBD.GroupControlDisposition.NoGroup) end
end

local function reportRegions (prefix, track)
	for region in track:playlist ():region_list ():iter () do
		-- Ardour fades a new region in and out; the clip must play as it is.
		region:to_audioregion ():set_fade_in_active (false)
		region:to_audioregion ():set_fade_out_active (false)
		report (prefix .. "region.length", region:length ():samples ())
		for i = 0, region:to_audioregion ():n_channels () - 1 do
			report (prefix .. "source", region:source (i):to_filesource ():path ())
		end
	end
end

local function save ()
	Session:save_state ("", false, false, false, false, false)
end

if step == "create" then
	local pluginType, amount, mode, reportPath = arg[4], tonumber (arg[5]), tonumber (arg[6]), arg[7]
	startEngine ()
	assert (create_session (dir, name, rate), "no session")
	local track, dry = newTrack ("Clip"), newTrack ("Dry")

	setRecording ({ track, dry }, true)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (recordMicroseconds)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	Session:disable_record (false, false)
	setRecording ({ track, dry }, false)
	reportRegions ("", track)
	reportRegions ("dry.", dry)
	dry:mute_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)

	local types = { LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 }
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin, types[pluginType], "")
	assert (not proc:isnil (), "KALVO was not found")
	assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "KALVO was not inserted")
	control (proc, "Amount"):set_value (amount, PBD.GroupControlDisposition.NoGroup)
	control (proc, "Mode"):set_value (mode, PBD.GroupControlDisposition.NoGroup)
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	reportControls (proc)
	report ("latency", proc:signal_latency ())
	save ()
	close_session ()
	finish (reportPath)

elseif step == "reopen" then
	local reportPath = arg[4]
	startEngine ()
	assert (load_session (dir, name), "the session did not load")
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	local proc = kalvoProcessor (theTrack ())
	reportControls (proc)
	for preset in proc:to_insert ():plugin (0):get_info ():get_presets (false):iter () do report ("preset", preset.label) end
	save ()

	-- Ardour's bypass button: the plug-in's own bypass control when it has one, otherwise
	-- Ardour deactivates the plug-in and copies its input.
	proc:to_insert ():enable (false)
	Session:route_by_name ("Dry"):mute_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	report ("bypass.enabled", proc:to_insert ():enabled ())
	report ("bypass.active", proc:active ())
	report ("bypass.latency", proc:signal_latency ())
	Session:save_state ("bypassed", false, false, false, false, false)
	close_session ()
	finish (reportPath)

elseif step == "automate" then
	local snapshot, reportPath = arg[4], arg[5]
	startEngine ()
	assert (load_session (dir, name), "the session did not load")
	local first, last
	for region in theTrack ():playlist ():region_list ():iter () do
		first, last = region:position ():samples (), region:position ():samples () + region:length ():samples ()
	end
	-- ControlList::add (when, value, with_guards, with_initial) in Ardour 7 and 8: two points, no guards.
	local ctrl = control (kalvoProcessor (theTrack ()), "Amount")
	ctrl:alist ():add (Temporal.timepos_t (first), 0, false, true)
	ctrl:alist ():add (Temporal.timepos_t (last), 1, false, true)
	ctrl:set_automation_state (ARDOUR.AutoState.Play)
	report ("ramp.start", first)
	report ("ramp.end", last)
	report ("ramp.playing", ctrl:automation_state () == ARDOUR.AutoState.Play)
	report ("session.start", Session:current_start_sample ())
	Session:save_state (snapshot, false, false, false, false, false)
	close_session ()
	finish (reportPath)

elseif step == "preset" then
	local label, snapshot, reportPath = arg[4], arg[5], arg[6]
	startEngine ()
	assert (load_session (dir, name), "the session did not load")
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	local proc = kalvoProcessor (theTrack ())
	reportControls (proc, "before.")
	local pluginObject = proc:to_insert ():plugin (0)
	assert (pluginObject:load_preset (pluginObject:preset_by_label (label)), "the preset did not load")
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	reportControls (proc)
	Session:save_state (snapshot, false, false, false, false, false)
	close_session ()
	finish (reportPath)

elseif step == "touch" then
	local label, value, reportPath = arg[4], tonumber (arg[5]), arg[6]
	startEngine ()
	assert (load_session (dir, name), "the session did not load")
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	local proc = kalvoProcessor (theTrack ())
	reportControls (proc)
	if label ~= "-" then
		control (proc, label):set_value (value, PBD.GroupControlDisposition.NoGroup)
		ARDOUR.LuaAPI.usleep (settleMicroseconds)
	end
	save ()
	close_session ()
	finish (reportPath)

elseif step == "save-preset" then
	local label, reportPath = arg[4], arg[5]
	startEngine ()
	assert (load_session (dir, name), "the session did not load")
	ARDOUR.LuaAPI.usleep (settleMicroseconds)
	local preset = kalvoProcessor (theTrack ()):to_insert ():plugin (0):save_preset (label)
	report ("preset.uri", preset.uri)
	close_session ()
	finish (reportPath)
end
