package com.corvane.voralis.kelo;

/** An interrupt of a running service: the service context it concerns and the interrupt kind. */
public class KeloInterruptEvent {
    private final long serviceContext;
    private final int kind;

    public KeloInterruptEvent(long serviceContext, int kind) {
        this.serviceContext = serviceContext;
        this.kind = kind;
    }

    long serviceContext() {
        return serviceContext;
    }

    public int getKind() {
        return kind;
    }
}
