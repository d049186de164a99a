package com.corvane.voralis.kelo;

/** The last interrupt the instance manager announced: its kind (1 kill, 2 suspend, 0 none) and the time it allows. */
public class KeloInterruptEvent {
    public static final int NONE = 0;
    public static final int KILL = 1;
    public static final int SUSPEND = 2;

    private final long timeoutSeconds;
    private final int kind;

    public KeloInterruptEvent(long timeoutSeconds, int kind) {
        this.timeoutSeconds = timeoutSeconds;
        this.kind = kind;
    }

    public int getKind() {
        return kind;
    }

    public long getTimeoutSeconds() {
        return timeoutSeconds;
    }
}
