package com.corvane.voralis.kelo;

/** A service written in Java: the service driver's calls, each given its context handle. */
public abstract class ServiceContainer {
    public abstract void createService(long serviceContext) throws KeloException;

    public abstract void destroyService() throws KeloException;

    public abstract void bind(long sessionContext) throws KeloException;

    public abstract void unbind() throws KeloException;

    public abstract void invoke(long taskContext) throws KeloException;

    public abstract void interruptService(long interruptEvent) throws KeloException;
}
