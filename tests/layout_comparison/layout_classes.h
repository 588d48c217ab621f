// Every class and record that crosses the module boundary, one line each, for the layout
// comparison: LAYOUT_CLASS(class, member) names one public virtual member declared in the
// class itself, through which clang's model of the hosts' compiler computes the class's
// vftables; LAYOUT_RECORD(record) is a record without virtuals.
LAYOUT_CLASS(ConCommandBase, IsCommand)
LAYOUT_CLASS(ConCommand, IsCommand)
LAYOUT_CLASS(ConVar, IsCommand)
LAYOUT_CLASS(IConCommandBaseAccessor, RegisterConCommandBase)
LAYOUT_CLASS(ICvar, CallGlobalChangeCallback)
LAYOUT_CLASS(IMemAlloc, GetSize)
LAYOUT_RECORD(CPUInformation)
LAYOUT_RECORD(VCR_t)
LAYOUT_RECORD(InterfaceReg)
LAYOUT_CLASS(IServerPluginCallbacks, Load)
LAYOUT_CLASS(IGameEventListener, FireGameEvent)
LAYOUT_CLASS(IVEngineServer, GetGameDir)
LAYOUT_CLASS(INetChannelInfo, GetAddress)
LAYOUT_CLASS(IPlayerInfoManager, GetGlobalVars)
LAYOUT_RECORD(CGlobalVarsBase)
LAYOUT_CLASS(ISmmPlugin, Load)
LAYOUT_CLASS(ISmmAPI, ConPrint)
LAYOUT_CLASS(CEmptyServerPlugin, GetCommandClient)
LAYOUT_CLASS(Mirewatch, RegisterConCommandBase)
