package com.vantrel.channel;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/** A channel SDK that echoes what it is given, from a thread of its own. It has no reportLevelUp. */
public final class ChannelAgent {
    private static final ChannelAgent instance = new ChannelAgent();
    public static String initUrl = "";

    private final ExecutorService thread = Executors.newSingleThreadExecutor();
    private ChannelListener listener;

    public static ChannelAgent getInstance() { return instance; }
    public static void setInitUrl(String url) { initUrl = url; }

    public void setEventListener(ChannelListener given) {
        if (listener != null) throw new IllegalStateException("the listener was handed over twice");
        listener = given;
    }

    public void initialize() { thread.execute(() -> listener.onInitialized(true)); }
    public void login(String user) { thread.execute(() -> listener.onLogin(user)); }
    public void reserve(String content) { thread.execute(() -> listener.onReserve(content.codePoints().count() + " " + content)); }

    public void logout(String user) {
        thread.execute(() -> {
            listener.onLogout();
            listener.onExit();
        });
    }

    public void pay(String user, String order, String product, double amount) {
        thread.execute(() -> listener.onPayCallback(true, String.join("|", user, order, product, Double.toString(amount))));
    }

    public void reportEnterZone(String user) { throw new IllegalStateException("没有区服"); }
    public String getChannelID() { return "sdk"; }
    public String getAgentID() { return null; }
    public String getInitUrl() { return initUrl; }
    public String getInitData() { return "a>b?"; }
}
