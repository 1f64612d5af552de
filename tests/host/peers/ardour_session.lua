-- Run by Ardour's headless session host: a session on the dummy backend with
-- one stereo track carrying the Vornel plug-in, rolled for a second, saved.
-- Arguments: the session folder. Prints "rolled <samples>" and "saved".
local folder = assert(arg and arg[1], "usage: ardour_session.lua <folder>")
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
assert(AudioEngine:start(false) == 0, "the engine did not start")
local s = assert(create_session(folder, "vornel", 48000), "no session")
local plugin = ARDOUR.LuaAPI.new_plugin(s, "Vornel", ARDOUR.PluginType.LXVST, "")
assert(not plugin:isnil(), "Vornel was not found among the LXVST plug-ins")
local tracks = s:new_audio_track(2, 2, nil, 1, "Vornel Track", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not added")
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
print("rolled " .. tostring(s:transport_sample()))
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(200000)
s:save_state("", false, false, false, false, false)
close_session()
print("saved")
