package com.vantrel.android;

public final class DeviceTool {
    private static String notch = "";
    private static String update = "";
    private static float brightness;

    public static String getDeviceID() { return "java-device"; }
    public static boolean isEmulator() { throw new UnsupportedOperationException("cannot tell"); }
    public static void setScreenBrightness(float value) { brightness = value; }
    public static float getScreenBrightness() { return brightness; }
    public static String getNotchScreenInfo() { return notch; }

    public static boolean UpdateApk(String json) {
        update = json;
        return true;
    }

    public static void setNotch(String text) { notch = text; }
    public static String getUpdate() { return update; }
}
