package com.vantrel.android;

import java.util.HashSet;
import java.util.Set;

public final class NetWorkState {
    // A set, so that handing the same listener over again must not double the reports.
    private static final Set<NetWorkStateReceiverListener> listeners = new HashSet<>();

    public static void setListener(NetWorkStateReceiverListener listener) { listeners.add(listener); }

    public static void report(int state, String message) throws InterruptedException {
        Thread thread = new Thread(() -> listeners.forEach(listener -> listener.onComplete(state, message)));
        thread.start();
        thread.join();
    }
}
