package com.vantrel.channel;

public interface ChannelListener {
    void onInitialized(boolean success);
    void onLogin(String json);
    void onReserve(String json);
    void onLogout();
    void onExit();
    void onPayCallback(boolean success, String json);
}
