package com.vantrel.android;

public final class ClipboardTool {
    private static String text = "";

    public static void copyTextToClipboard(String copied) { text = copied; }
    public static String getTextClipboard() { return text; }
}
